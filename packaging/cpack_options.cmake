# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack as it makes the package (CPACK_PROJECT_CONFIG_FILE).
#
# Every date in the package (the files' times, the archives' own) is
# SOURCE_DATE_EPOCH, so that the same sources make the same bytes. When it
# is not set, it is the time of the last commit where the sources are a git
# checkout of their own, else the date of debian/changelog's newest entry,
# which dpkg-buildpackage uses too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(_trig_epoch "")
  find_program(_trig_git git)
  if(_trig_git)
    execute_process(COMMAND "${_trig_git}" -C "${CPACK_TRIG_SOURCE_DIR}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE _trig_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE _trig_status)
    # Only the sources' own repository: an unpacked tarball inside another
    # checkout must not take that checkout's commit.
    if(_trig_status EQUAL 0 AND _trig_top)
      file(REAL_PATH "${_trig_top}" _trig_top)
      file(REAL_PATH "${CPACK_TRIG_SOURCE_DIR}" _trig_source)
      if(_trig_top STREQUAL _trig_source)
        execute_process(COMMAND "${_trig_git}" -C "${CPACK_TRIG_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE _trig_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      endif()
    endif()
  endif()
  if(NOT _trig_epoch MATCHES "^[0-9]+$")
    set(_trig_epoch "${CPACK_TRIG_CHANGELOG_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${_trig_epoch}")
endif()
