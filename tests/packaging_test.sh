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
#       its dependencies, lintian, and the program unpacked from it runs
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
    appstreamcli validate --no-net --strict --pedantic "$build/$app_id.metainfo.xml" ||
      fail "appstreamcli validate"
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

    lintian --fail-on error --info "$deb" >"$work/lintian" 2>&1
    status=$?
    grep -v 'running with root privileges' "$work/lintian" | sed 's/^/    lintian: /' 
    ((status == 0)) || fail "lintian reports errors"
    echo "ok: lintian reports no errors"

    dpkg-deb -x "$deb" "$work/unpacked"
    tree="$work/unpacked/usr"
    check_tree "$tree"
    readelf -S "$tree/bin/trig" | grep -q '\.symtab' && fail "the packaged program is not stripped"
    echo "ok: the packaged program is stripped ($(stat -c %s "$tree/bin/trig") bytes; the build's is $(stat -c %s "$build/trig"))"
    runs_the_course "$tree/bin/trig" "$tree/share/trig" "the program unpacked from the package"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
echo PASS
exit 0
