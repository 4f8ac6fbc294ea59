# SPDX-License-Identifier: GPL-3.0-or-later
# Writes SITE/sw.js from TEMPLATE: the list of the site's FILES and of every
# file in its folders DIRS (the site's own address, which is index.html,
# too) and a version that is the digest of all of them.
#   cmake -DSITE=DIR -DFILES=a,b,c -DDIRS=d -DTEMPLATE=sw.js -P service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" DIRS "${DIRS}")
foreach(d IN LISTS DIRS)
  file(GLOB in_dir RELATIVE "${SITE}" "${SITE}/${d}/*")
  list(SORT in_dir)
  list(APPEND FILES ${in_dir})
endforeach()
set(digests "")
set(list "'./'")
foreach(f IN LISTS FILES)
  if(NOT EXISTS "${SITE}/${f}")
    message(FATAL_ERROR "service_worker.cmake: ${SITE}/${f} does not exist")
  endif()
  file(SHA256 "${SITE}/${f}" d)
  string(APPEND digests "${f} ${d}\n")
  string(APPEND list ", '${f}'")
endforeach()
file(READ "${TEMPLATE}" template)
string(SHA256 version "${digests}${template}")
string(SUBSTRING "${version}" 0 16 TRIG_SITE_VERSION)
set(TRIG_SITE_FILES "${list}")
string(CONFIGURE "${template}" worker @ONLY)
file(WRITE "${SITE}/sw.js.tmp" "${worker}")
file(RENAME "${SITE}/sw.js.tmp" "${SITE}/sw.js")
