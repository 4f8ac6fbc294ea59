#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a user installs it:
#
#   packaging_test.sh desktop  SOURCE BUILD   the desktop entry is valid
#   packaging_test.sh metainfo SOURCE BUILD   the AppStream metainfo is valid
#   packaging_test.sh manpage  SOURCE BUILD   the manual page renders without
#                                             a warning and names every option
#   packaging_test.sh install  SOURCE BUILD   `cmake --install --prefix` into a
#       folder, the tree moved elsewhere, and the moved program runs the course
#   packaging_test.sh deb      SOURCE BUILD   the Debian package: its files,
#       its dependencies, lintian, hardening-check, and the program
#       unpacked from it runs
#   packaging_test.sh debian   SOURCE BUILD   the Debian source package in
#       debian/: from a clean copy of the sources, dpkg-source and
#       dpkg-buildpackage -b (which runs the tests that need no display),
#       then lintian and hardening-check on the results, and the program
#       unpacked from the package runs
#   packaging_test.sh reproducible SOURCE BUILD   a second build of the same
#       sources, later and in another folder, makes the same .deb as BUILD
#       does, byte for byte, dated from the last commit
#
# A program "runs the course" when, started from an empty folder, it shows
# page 25 of Section I exactly as the build tree's program does, and when its
# tree's own txt.dat is the one it reads (a damaged copy there is reported
# by its path).

set -u

mode=${1:?usage: packaging_test.sh MODE SOURCE BUILD}
src=${2:?usage: packaging_test.sh MODE SOURCE BUILD}
build=${3:?usage: packaging_test.sh MODE SOURCE BUILD}

work=$(mktemp -d "${TMPDIR:-/tmp}/trig-packaging-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}
need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is not installed (scripts/install-deps.sh --test installs it)"
}

app_id=org.example.trig
page_keys='x1325<enter>'

# The last text shot of a headless run to page 25, from an empty folder.
page25() {
  local trig=$1 out=$2
  local cwd
  cwd=$(mktemp -d "$work/cwd.XXXXXX")
  mkdir -p "$out"
  (cd "$cwd" && "$trig" --headless --keys "$page_keys" --shots "$out" >"$out.stdout" 2>"$out.stderr")
  echo $? >"$out.status"
  ls "$out"/*.txt 2>/dev/null | sort | tail -n 1
}

# The build tree's page 25, for comparison.
reference() {
  [[ -f "$work/reference.txt" ]] && return
  local shot
  shot=$(cd "$build" && page25 "$build/trig" "$work/reference")
  [[ -n "$shot" ]] || fail "the build tree's program wrote no shots"
  grep -q '25:ףד' "$shot" || fail "the build tree's program does not reach page 25 ($shot)"
  cp "$shot" "$work/reference.txt"
}

# The program at $1 (in a tree whose data folder is $2) runs the course.
runs_the_course() {
  local trig=$1 data=$2 what=$3
  reference
  local shot
  shot=$(page25 "$trig" "$work/run")
  [[ -n "$shot" ]] || fail "$what: no shots; stderr: $(cat "$work/run.stderr")"
  grep -q '25:ףד' "$shot" ||
    fail "$what: the last shot, $(basename "$shot"), is not page 25 of Section I; stderr: $(cat "$work/run.stderr")"
  cmp -s "$shot" "$work/reference.txt" || fail "$what: page 25 differs from the build tree's: $(diff "$work/reference.txt" "$shot")"
  [[ $(cat "$work/run.status") == 3 ]] || fail "$what: exit status $(cat "$work/run.status") at the end of the keys, not 3"
  echo "ok: $what shows page 25 of Section I"

  # Its own data folder is the one read: a damaged copy there is reported.
  cp "$data/txt.dat" "$work/txt.dat.good"
  head -c 100 "$work/txt.dat.good" >"$data/txt.dat"
  page25 "$trig" "$work/damaged" >/dev/null
  cp "$work/txt.dat.good" "$data/txt.dat"
  grep -q "$data/txt.dat: too short\|$(dirname "$trig")/../share/trig/txt.dat: too short" "$work/damaged.stderr" ||
    fail "$what: a damaged $data/txt.dat is not reported; stderr: $(cat "$work/damaged.stderr")"
  echo "ok: $what reads $data/txt.dat"
}

# Width and height of a PNG, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# A setting of the build, from its CMakeCache.txt.
cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# A field of debian/control's source paragraph.
control_field() {
  sed -n "/^Source:/,/^\$/s/^$1: *//p" "$src/debian/control"
}

# The program at $1 built with the hardening flags, as hardening-check sees
# it. Control-flow protection counts only where the C library's start
# files carry it (an executable has the x86 IBT/SHSTK note only if every
# object linked into it has; Debian 12's Scrt1.o has not).
hardened() {
  local trig=$1 out scrt1
  out=$(hardening-check "$trig" 2>&1) && { echo "ok: hardening-check:" $(echo "$out" | sed 1d | tr -s ' '); return; }
  scrt1=$(${CXX:-c++} -print-file-name=Scrt1.o 2>/dev/null)
  if ! readelf -n "$scrt1" 2>/dev/null | grep -q 'x86 feature: IBT'; then
    out=$(hardening-check --nocfprotection "$trig" 2>&1) ||
      fail "hardening-check $trig: $out"
    echo "ok: hardening-check (control-flow protection left out: $scrt1 has no IBT note):" $(echo "$out" | sed 1d | tr -s ' ')
    return
  fi
  fail "hardening-check $trig: $out"
}

# Lintian's tags for hardening or for sections a stripped program should
# not keep, in the lintian output $1.
no_hardening_tags() {
  local tags
  tags=$(grep -E '(hardening-|binary-has-unneeded-section)' "$1")
  [[ -z "$tags" ]] || fail "lintian notes: $tags"
  echo "ok: lintian notes no hardening tag and no unneeded section"
}

# The sources as a clean tree at $1: the files git knows of (committed or
# not, but not ignored), else all but the build folders.
copy_sources() {
  local dest=$1
  mkdir -p "$dest"
  if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
       tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$dest" -xf -
  else
    (cd "$src" && tar --exclude='./build*' --exclude='*/node_modules' -cf - .) | tar -C "$dest" -xf -
  fi
  [[ -f "$dest/CMakeLists.txt" && -f "$dest/debian/changelog" ]] || fail "could not copy the sources to $dest"
}

# The date every file of a .deb should have when SOURCE_DATE_EPOCH is not
# set: the last commit's, where the sources are a git checkout of their
# own, else debian/changelog's.
expected_epoch() {
  local top
  top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)
  if [[ -n "$top" && "$(realpath "$top")" == "$(realpath "$src")" ]]; then
    git -C "$src" log -1 --format=%ct
  else
    date -d "$(dpkg-parsechangelog -l "$src/debian/changelog" -S Date)" +%s
  fi
}

# The times of the files in the .deb at $1, one a line, as seconds.
deb_times() {
  dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time -f - | awk '{ print $4 "T" $5 }' | sort -u |
    while read -r t; do date -u -d "${t/T/ } UTC" +%s; done | sort -u
}

# The files every installed tree has, under share/ of the tree at $1.
check_tree() {
  local share=$1/share
  for f in "applications/$app_id.desktop" "metainfo/$app_id.metainfo.xml" man/man1/trig.1.gz \
           trig/txt.dat doc/trig/README.md doc/trig/copyright doc/trig/course/README.md; do
    [[ -s "$share/$f" ]] || fail "the tree has no share/$f"
  done
  for size in 16 32 48 64 128 256; do
    local icon="$share/icons/hicolor/${size}x${size}/apps/trig.png"
    [[ -f "$icon" ]] || fail "the tree has no ${size}x${size} icon"
    [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "$icon is $(png_size "$icon"), not ${size}x${size}"
  done
  local want got
  want=$(cd "$src/course" && find . -name '*.txt' | sort)
  got=$(cd "$share/doc/trig/course" && find . -name '*.txt' | sort)
  [[ -n "$want" && "$want" == "$got" ]] || fail "the course text sources in share/doc/trig/course are not those of course/"
  echo "ok: the tree has the data, desktop entry, metainfo, manual page, icons and course text"
}

case "$mode" in
  desktop)
    need desktop-file-validate
    out=$(desktop-file-validate "$src/packaging/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $out"
    [[ -z "$out" ]] || fail "desktop-file-validate: $out"
    echo "ok: desktop-file-validate finds nothing"
    ;;

  metainfo)
    need appstreamcli
    need dpkg-parsechangelog
    metainfo=$build/$app_id.metainfo.xml
    out=$(appstreamcli validate --no-net --strict --pedantic "$metainfo" 2>&1)
    status=$?
    echo "$out" | sed 's/^/    appstreamcli: /'
    if ((status != 0)); then
      # AppStream before 1.0 does not know <developer>, which replaced
      # <developer_name> in 1.0; it says so as a note, and nothing else may
      # be said.
      as_version=$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)
      others=$(echo "$out" | grep -E '^[EWIP]: ' | grep -v ': unknown-tag developer$')
      [[ ${as_version%%.*} -lt 1 && -z "$others" ]] || fail "appstreamcli validate"
      echo "ok: the only note is AppStream $as_version not knowing <developer> (AppStream 1.0 has it)"
    fi
    echo "ok: appstreamcli validate --no-net --strict --pedantic"

    # The releases are debian/changelog's, as dpkg reads it: every version,
    # newest first, with its date.
    want=$(dpkg-parsechangelog -l "$src/debian/changelog" --all -S Version | paste -sd ' ')
    got=$(grep -o '<release version="[^"]*"' "$metainfo" | sed 's/.*="//; s/"$//' | paste -sd ' ')
    [[ -n "$want" && "$want" == "$got" ]] || fail "the metainfo's releases are '$got', debian/changelog's '$want'"
    want=$(dpkg-parsechangelog -l "$src/debian/changelog" --all -S Date | while read -r d; do date -u -d "$d" +%F; done | paste -sd ' ')
    got=$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | sed 's/.*date="//; s/"$//' | paste -sd ' ')
    [[ "$want" == "$got" ]] || fail "the releases' dates are '$got', debian/changelog's '$want'"
    [[ $(grep -c '<li>' "$metainfo") -ge $(grep -c '^  \* ' "$src/debian/changelog") ]] ||
      fail "the releases do not have every item of debian/changelog as a note"
    echo "ok: the releases are those of debian/changelog: $got"

    # Its web addresses are the build's settings, as are debian/control's.
    for pair in homepage:TRIG_HOMEPAGE_URL bugtracker:TRIG_BUGTRACKER_URL vcs-browser:TRIG_VCS_BROWSER_URL; do
      type=${pair%%:*} setting=${pair#*:}
      url=$(sed -n "s|.*<url type=\"$type\">\(.*\)</url>.*|\1|p" "$metainfo")
      [[ -n "$url" && "$url" == "$(cache_value "$setting")" ]] ||
        fail "the metainfo's $type is '$url', the build's $setting '$(cache_value "$setting")'"
    done
    [[ "$(control_field Homepage)" == "$(cache_value TRIG_HOMEPAGE_URL)" &&
       "$(control_field Vcs-Browser)" == "$(cache_value TRIG_VCS_BROWSER_URL)" ]] ||
      fail "debian/control's Homepage and Vcs-Browser are not TRIG_HOMEPAGE_URL and TRIG_VCS_BROWSER_URL"
    echo "ok: homepage, bugtracker and vcs-browser are the build's settings, and debian/control's"

    # The screenshot: as large as the metainfo says, wide enough for the
    # software centres, made by the build from the program's own shots.
    size=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*|\1x\2 \3|p' "$metainfo")
    shot=$build/screenshots/${size#* }
    [[ -f "$shot" ]] || fail "the build made no $shot"
    [[ $(png_size "$shot") == "${size%% *}" ]] || fail "$shot is $(png_size "$shot"), the metainfo says ${size%% *}"
    width=${size%%x*}
    ((width >= 1248)) || fail "the screenshot is $width pixels wide, less than 1248"
    echo "ok: the screenshot, $(basename "$shot"), is ${size%% *}"
    ;;

  manpage)
    need groff
    need man
    out=$(groff -w all -man -Tutf8 -z "$src/packaging/trig.1" 2>&1)
    [[ -z "$out" ]] || fail "groff -w all: $out"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$build/trig.1.gz" 2>&1 >"$work/trig.txt")
    [[ -z "$out" ]] || fail "man --warnings: $out"
    echo "ok: the manual page renders without warnings"
    # Every option of --help is described, under OPTIONS.
    options=$("$build/trig" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    [[ -n "$options" ]] || fail "trig --help names no options"
    for o in $options; do
      sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/trig.txt" | grep -q -- "^ *\(-h, \)\?$o\b" ||
        fail "the manual page does not describe $o under OPTIONS"
    done
    echo "ok: the manual page describes" $options
    ;;

  install)
    cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 ||
      fail "cmake --install: $(cat "$work/install.log")"
    mkdir -p "$work/elsewhere"
    mv "$work/first" "$work/elsewhere/moved"
    tree="$work/elsewhere/moved"
    check_tree "$tree"
    runs_the_course "$tree/bin/trig" "$tree/share/trig" "the moved install"
    ;;

  deb)
    for t in cpack dpkg-deb dpkg-shlibdeps lintian readelf; do need "$t"; done
    (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
    deb=$(ls "$work"/deb/trig_*_*.deb 2>/dev/null)
    [[ $(echo "$deb" | wc -w) == 1 ]] || fail "cpack made no single trig_VERSION_ARCH.deb: $(ls "$work/deb")"
    version=$(dpkg-deb -f "$deb" Version)
    arch=$(dpkg-deb -f "$deb" Architecture)
    [[ "$(basename "$deb")" == "trig_${version}_${arch}.deb" && "$arch" == "$(dpkg --print-architecture)" ]] ||
      fail "$(basename "$deb") is not trig_${version}_$(dpkg --print-architecture).deb"
    echo "ok: $(basename "$deb"), $(stat -c %s "$deb") bytes"

    # Its dependencies come from the libraries the program links.
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libsdl2-2.0-0 zlib1g libstdc++6; do
      [[ ",$depends" == *", $lib "* || ",$depends" == *",$lib "* ]] || fail "Depends lacks $lib: $depends"
    done
    echo "ok: Depends: $depends"
    for field in Description Maintainer Section; do
      [[ -n "$(dpkg-deb -f "$deb" "$field")" ]] || fail "the package has no $field"
    done

    # The files, all under /usr, owned by root.
    dpkg-deb -c "$deb" >"$work/list"
    awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/list" || fail "files not owned by root"
    awk '{ print $6 }' "$work/list" | grep -v '^\./$' | grep -v '^\./usr/' && fail "files outside /usr"

    lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1
    status=$?
    grep -v 'running with root privileges' "$work/lintian" | sed 's/^/    lintian: /' 
    ((status == 0)) || fail "lintian reports errors"
    echo "ok: lintian reports no errors"
    no_hardening_tags "$work/lintian"

    dpkg-deb -x "$deb" "$work/unpacked"
    tree="$work/unpacked/usr"
    check_tree "$tree"
    readelf -S "$tree/bin/trig" | grep -q '\.symtab' && fail "the packaged program is not stripped"
    echo "ok: the packaged program is stripped ($(stat -c %s "$tree/bin/trig") bytes; the build's is $(stat -c %s "$build/trig"))"
    if [[ "$(cache_value CMAKE_BUILD_TYPE)" != Debug && "$(cache_value TRIG_SANITIZE)" != ON ]]; then
      need hardening-check
      hardened "$tree/bin/trig"
    fi
    runs_the_course "$tree/bin/trig" "$tree/share/trig" "the program unpacked from the package"
    ;;

  debian)
    # Skipped where the Debian build tools or the build dependencies are
    # missing (scripts/install-deps.sh --test installs them).
    for t in dpkg-buildpackage dpkg-source dh dpkg-parsechangelog lintian hardening-check; do
      command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed"; exit 77; }
    done
    missing=$(cd "$src" && dpkg-checkbuilddeps 2>&1) || { echo "SKIP: $missing"; exit 77; }
    version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
    arch=$(dpkg --print-architecture)
    tree=$work/trig-$version
    copy_sources "$tree"
    # The source package, then the binary package from the clean tree.
    (cd "$work" && dpkg-source -b "trig-$version") >"$work/source.log" 2>&1 ||
      fail "dpkg-source -b: $(tail -n 20 "$work/source.log")"
    echo "ok: the source package: $(cd "$work" && ls trig_"$version".dsc trig_"$version".tar.*)"
    (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
      fail "dpkg-buildpackage -us -uc -b: $(tail -n 40 "$work/build.log")"
    # Its tests ran, all passed, none of them needing a display.
    summary=$(grep -E '^[0-9]+% tests passed' "$work/build.log")
    [[ "$summary" == "100% tests passed"* ]] || fail "the package build's tests: ${summary:-none ran}"
    grep -qE 'Test +#[0-9]+: (window_under_xvfb|browser_e2e) ' "$work/build.log" &&
      fail "the package build ran a test that needs a display"
    echo "ok: dpkg-buildpackage -us -uc -b, with its tests: $summary"

    deb=$work/trig_${version}_${arch}.deb
    [[ -f "$deb" ]] || fail "dpkg-buildpackage made no $(basename "$deb"): $(ls "$work")"
    lintian --fail-on error,warning --display-info "$work/trig_$version.dsc" "$work/trig_${version}_${arch}.changes" \
      >"$work/lintian" 2>&1
    status=$?
    grep -v 'running with root privileges' "$work/lintian" | sed 's/^/    lintian: /'
    ((status == 0)) || fail "lintian reports errors or warnings"
    echo "ok: lintian reports no errors or warnings on the source and binary packages"
    no_hardening_tags "$work/lintian"

    dpkg-deb -x "$deb" "$work/unpacked"
    tree="$work/unpacked/usr"
    check_tree "$tree"
    hardened "$tree/bin/trig"
    runs_the_course "$tree/bin/trig" "$tree/share/trig" "the program from the source package's build"
    ;;

  reproducible)
    for t in cpack dpkg-deb dpkg-parsechangelog; do need "$t"; done
    # The first build is BUILD itself, as the suite built it.
    (cd "$build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$work/first" >"$work/cpack1.log" 2>&1) ||
      fail "cpack: $(cat "$work/cpack1.log")"
    first=$(ls "$work"/first/trig_*.deb)

    # The second: the same sources in another folder (the same commit,
    # where they are a git checkout), configured as BUILD is, built now.
    second_src=$work/elsewhere/trig
    if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
      git clone -q --shared --no-checkout "$src" "$second_src" &&
        git -C "$second_src" checkout -q --detach "$(git -C "$src" rev-parse HEAD)" ||
        fail "cannot clone $src"
    fi
    copy_sources "$second_src"
    settings=()
    for v in CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_INSTALL_PREFIX \
             TRIG_WINDOW TRIG_HARDEN TRIG_HOMEPAGE_URL TRIG_BUGTRACKER_URL TRIG_VCS_BROWSER_URL TRIG_MAINTAINER; do
      settings+=("-D$v=$(cache_value "$v")")
    done
    (cmake -S "$second_src" -B "$second_src/build" -G "$(cache_value CMAKE_GENERATOR)" "${settings[@]}" \
       -DTRIG_TESTS=OFF && cmake --build "$second_src/build") >"$work/build2.log" 2>&1 ||
      fail "the second build: $(tail -n 20 "$work/build2.log")"
    (cd "$second_src/build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$work/second" >"$work/cpack2.log" 2>&1) ||
      fail "cpack: $(cat "$work/cpack2.log")"
    second=$(ls "$work"/second/trig_*.deb)
    if ! cmp -s "$first" "$second"; then
      for d in first second; do
        mkdir -p "$work/x-$d"
        dpkg-deb -R "$work/$d"/trig_*.deb "$work/x-$d"
      done
      fail "the two builds' packages differ: $(diff -r "$work/x-first" "$work/x-second" | head -n 20)"
    fi
    echo "ok: $build and $second_src/build make the same $(basename "$first"), $(stat -c %s "$first") bytes"

    # Dated from the last commit (or the changelog) when SOURCE_DATE_EPOCH is
    # not set, and from SOURCE_DATE_EPOCH when it is.
    want=$(expected_epoch)
    got=$(deb_times "$first" | paste -sd ' ')
    [[ "$got" == "$want" ]] || fail "the files of the package are dated $got, not $want"
    echo "ok: every file of the package is dated $(date -u -d "@$want" '+%F %T') (the last commit, or debian/changelog)"
    (cd "$build" && SOURCE_DATE_EPOCH=1000000000 cpack -G DEB -B "$work/third" >"$work/cpack3.log" 2>&1) ||
      fail "cpack: $(cat "$work/cpack3.log")"
    got=$(deb_times "$work"/third/trig_*.deb | paste -sd ' ')
    [[ "$got" == 1000000000 ]] || fail "with SOURCE_DATE_EPOCH=1000000000 the files are dated $got"
    echo "ok: with SOURCE_DATE_EPOCH set, the files are dated from it"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
echo PASS
exit 0
