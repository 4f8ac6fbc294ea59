#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Full disks for real, on a tmpfs of 64 KiB (256 KiB for the course files): coursec on a full disk keeps
# the txt.dat that was there and says why; the headless shots stop at the
# first one that does not fit, with status 2, no part of a file left
# behind, and "exit 2" as the events file's last line. And a tmpfs as a
# USB stick's root: the booklet is exported onto the mount point itself.
#
#   full_disk_test.sh COURSEC TRIG COURSE_DIR [SAVE_PICTURE_CHECK]
#
# With SAVE_PICTURE_CHECK (tests/save_picture_check.cpp), the picture key's
# saving too: a picture that does not fit leaves nothing and is reported as
# not saved, and a burst of saves in one second gets a name each.
#
# Exits 77 (skipped) where no tmpfs can be mounted (not root, or no right to
# mount, as in many containers).

set -u

coursec=${1:?usage: full_disk_test.sh COURSEC TRIG COURSE_DIR}
trig=${2:?usage: full_disk_test.sh COURSEC TRIG COURSE_DIR}
course=${3:?usage: full_disk_test.sh COURSEC TRIG COURSE_DIR}
coursec=$(realpath "$coursec") trig=$(realpath "$trig") course=$(realpath "$course")
save_check=${4:-}
[[ -n "$save_check" ]] && save_check=$(realpath "$save_check")

if [[ "${TRIG_FULL_DISK_NAMESPACE:-}" != 1 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: mounting a tmpfs needs root"
    exit 77
  fi
  # In a mount namespace of its own the tmpfs goes away with the test,
  # however the test ends.
  if command -v unshare >/dev/null 2>&1 && unshare --mount --propagation private true 2>/dev/null; then
    TRIG_FULL_DISK_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/trig-full-disk-test.XXXXXX")
disk="$work/disk"
mkdir "$disk"
mounted=""
cleanup() {
  [[ -n "$mounted" ]] && umount "$disk"
  mountpoint -q "$work/stick" 2>/dev/null && umount "$work/stick"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if ! mount -t tmpfs -o size=256k,mode=0755 trig-full-disk-test "$disk" 2>"$work/mount.err"; then
  echo "SKIP: cannot mount a tmpfs: $(cat "$work/mount.err")"
  exit 77
fi
mounted=yes

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# Fills what room is left on the tmpfs.
fill() { head -c 1M /dev/zero >"$disk/fill" 2>/dev/null; }

# ---- coursec --------------------------------------------------------------

"$coursec" --out "$disk/txt.dat" "$course" >/dev/null 2>"$work/err" || fail "coursec on a roomy disk: $(cat "$work/err")"
cp "$disk/txt.dat" "$work/good.dat"
cp "$disk/course.dat" "$work/good-course.dat"
fill
"$coursec" --out "$disk/txt.dat" "$course" >/dev/null 2>"$work/err"
status=$?
((status == 1)) || fail "coursec on a full disk ended with status $status, not 1"
grep -q "No space left on device" "$work/err" || fail "coursec does not give the reason: $(cat "$work/err")"
cmp -s "$disk/txt.dat" "$work/good.dat" || fail "coursec on a full disk changed the txt.dat that was there"
cmp -s "$disk/course.dat" "$work/good-course.dat" || fail "coursec on a full disk changed the course.dat that was there"
left=$(cd "$disk" && ls -A | sort | tr '\n' ' ')
[[ "$left" == "course.dat fill txt.dat " ]] || fail "coursec on a full disk left: $left"
((failures == 0)) && ok "coursec on a full disk keeps the previous txt.dat and course.dat and says: $(head -n 1 "$work/err")"
rm -f "$disk/fill" "$disk/txt.dat" "$disk/course.dat"
# The rest of the tests want a disk of 64 KiB: the course's files need more
# room than that, so the disk is larger and ballast takes what is over.
head -c $((192 * 1024)) /dev/zero >"$disk/ballast"

# ---- headless shots -------------------------------------------------------

keys='x11<enter><enter>'
mkdir "$work/roomy" "$disk/shots"
cd "$(dirname "$trig")" || exit 1
"$trig" --headless --keys "$keys" --shots "$work/roomy" >/dev/null 2>&1
roomy=$(ls "$work/roomy" | wc -l)
"$trig" --headless --keys "$keys" --shots "$disk/shots" --events "$work/events" >/dev/null 2>"$work/err"
status=$?
before=$failures
((status == 2)) || fail "the headless run on a full disk ended with status $status, not 2"
grep -q "No space left on device" "$work/err" || fail "the headless run does not give the reason: $(cat "$work/err")"
written=$(ls -A "$disk/shots" | wc -l)
((written > 0 && written < roomy)) || fail "$written files written on the small disk, $roomy on the roomy one"
for f in "$disk/shots"/* "$disk/shots"/.[!.]*; do
  [[ -e "$f" ]] || continue
  name=$(basename "$f")
  if [[ ! "$name" =~ ^[0-9]{4}\.(png|txt)$ ]]; then
    fail "left behind: $name"
  elif ! cmp -s "$f" "$work/roomy/$name"; then
    fail "$name is not the whole shot"
  fi
done
for png in "$disk/shots"/*.png; do
  [[ -e "$png" && -e "${png%.png}.txt" ]] || fail "$(basename "$png") has no text shot beside it"
done
last=$(tail -n 1 "$work/events")
[[ "$last" =~ ^[0-9]+\ exit\ 2$ ]] || fail "the events file ends with '$last', not the exit status 2"
((failures == before)) && ok "the headless run stopped at shot $((written / 2)) of $((roomy / 2)) with status 2: $(head -n 1 "$work/err")"

# ---- the picture key ---------------------------------------------------------

if [[ -n "$save_check" ]]; then
  before=$failures
  rm -rf "$disk/shots"
  mkdir "$disk/pictures"
  fill
  truncate -s -8192 "$disk/fill"
  "$save_check" "$disk/pictures" trig-2026-12-19-084512.png 10645 1 >"$work/said"
  status=$?
  ((status == 1)) || fail "a picture too large for the disk: status $status, $(cat "$work/said")"
  grep -q "^cannot save: No space left on device$" "$work/said" || fail "the failed save says: $(cat "$work/said")"
  left=$(ls -A "$disk/pictures")
  [[ -z "$left" ]] || fail "a failed save left: $left"
  rm -f "$disk/fill"
  "$save_check" "$disk/pictures" trig-2026-12-19-084512.png 100 12 >"$work/said" || fail "a burst of saves: $(cat "$work/said")"
  names=$(sort -u "$work/said" | wc -l)
  files=$(ls -A "$disk/pictures" | wc -l)
  ((names == 12 && files == 12)) || fail "12 saves in a burst: $names names reported, $files files"
  grep -q -- "-12.png$" "$work/said" || fail "the twelfth save is not -12: $(tail -n 1 "$work/said")"
  rm -rf "$disk/pictures"
  ((failures == before)) && ok "the picture key on a full disk leaves nothing and says so; 12 saves get 12 names"
fi

# ---- the booklet on a mount point -----------------------------------------
# A USB stick's root: a folder that cannot be renamed. The booklet is built
# inside it, the first time and over an earlier booklet, and what the
# teacher keeps there besides stops the export and stays.

stick="$work/stick"
mkdir "$stick"
if mount -t tmpfs -o size=32m,mode=0755 trig-stick-test "$stick" 2>"$work/mount.err"; then
  before=$failures
  for round in "an empty mount point" "an earlier booklet on it"; do
    "$trig" --export "$stick" --scale 1 >/dev/null 2>"$work/err" || fail "export to $round: $(cat "$work/err")"
    [[ -s "$stick/index.html" && -s "$stick/section2-page84.png" ]] || fail "export to $round wrote no booklet"
    hidden=$(cd "$stick" && ls -A | grep -c '^\.' || true)
    ((hidden == 0)) || fail "export to $round left: $(cd "$stick" && ls -A | grep '^\.')"
  done
  echo "my notes" >"$stick/notes.txt"
  "$trig" --export "$stick" --scale 1 >/dev/null 2>"$work/err"
  status=$?
  ((status == 2)) || fail "export over the notes ended with status $status, not 2"
  grep -q "holds notes.txt" "$work/err" || fail "the refusal does not name notes.txt: $(cat "$work/err")"
  [[ "$(cat "$stick/notes.txt")" == "my notes" ]] || fail "the notes are gone"
  umount "$stick"
  ((failures == before)) && ok "the booklet is built inside a mount point, and notes there stop it"
else
  echo "SKIP: the mount point case: $(cat "$work/mount.err")"
fi

if ((failures > 0)); then
  echo "$failures problem(s)"
  exit 1
fi
echo PASS
