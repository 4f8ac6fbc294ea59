#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb: starts trig with no arguments on a display of
# its own, types at it with real key presses (XTEST), and checks that the
# window shows what the headless run shows for the same keys, at 4:3 with
# equal rows, in two window sizes; that its icon is the program's 64 x 64
# icon, pixel for pixel; that F12 saves the screen in the pictures folder
# as the headless shot of the same screen at the window's scale, and never
# reaches the course; that it sits at a prompt without using the
# processor; and that ESC at the main menu ends it with status 0.
#
#   window_test.sh TRIG WINDOW_SHOT_CHECK ICON_64_PNG
#
# Exits 77 (skipped) when Xvfb is not installed.

set -u

trig=${1:?usage: window_test.sh TRIG WINDOW_SHOT_CHECK}
check=${2:?usage: window_test.sh TRIG WINDOW_SHOT_CHECK ICON_64_PNG}
icon=${3:?usage: window_test.sh TRIG WINDOW_SHOT_CHECK ICON_64_PNG}

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi
for tool in xdotool import xprop convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (Debian packages xdotool, x11-utils and imagemagick)"
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/trig-window-test.XXXXXX")
xvfb_pid=""
trig_pid=""

# True while the process runs (an ended child stays a zombie until waited
# for, and kill -0 would still find it).
running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n "$state" && "$state" != Z ]]
}

cleanup() {
  # Only what this script started, by its process id.
  if [[ -n "$trig_pid" ]] && running "$trig_pid"; then
    kill -TERM "$trig_pid" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      running "$trig_pid" || break
      sleep 0.1
    done
    kill -KILL "$trig_pid" 2>/dev/null
  fi
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  if [[ -s "$work/trig.err" ]]; then
    echo "--- trig's stderr:"
    cat "$work/trig.err"
  fi
  exit 1
}

# ---- A display of our own ------------------------------------------------

for n in $(seq 99 120); do
  [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
  # -noreset: the server must not restart between two of our clients.
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      # Ours, not one that another test started on the same number just
      # before (ours would have given up at once).
      sleep 0.2
      if kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        break 2
      fi
      break
    fi
    sleep 0.1
  done
  # Another server took the number meanwhile, or this one did not come up.
  kill -TERM "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || fail "could not start Xvfb on any display from :99 to :120"

# ---- What the headless mode shows ----------------------------------------

# The title (the first shot, during the 3-second pause) and the course
# description (the last shot with no keys), then the main menu (the last
# shot after one key at the description).
mkdir -p "$work/description" "$work/menu"
"$trig" --headless --keys '' --shots "$work/description" >/dev/null 2>&1
"$trig" --headless --keys 'x' --shots "$work/menu" >/dev/null 2>&1
title_png="$work/description/0000.png"
description_png=$(ls "$work/description"/*.png 2>/dev/null | sort | tail -n 1)
menu_png=$(ls "$work/menu"/*.png 2>/dev/null | sort | tail -n 1)
[[ -f "$title_png" && -n "$description_png" && -n "$menu_png" ]] ||
  fail "the headless runs wrote no shots"

# The same screens as 4:3 pictures at the scales of a 960 x 720 window: the
# main menu (text, 640 x 480 times 2) and page 1 of Section I (graphics,
# 320 x 240 times 3), and page 1 at its own size.
mkdir -p "$work/menu-picture" "$work/page" "$work/page-picture"
"$trig" --headless --keys 'x' --shots "$work/menu-picture" --scale 2 >/dev/null 2>&1
"$trig" --headless --keys 'x11' --shots "$work/page" >/dev/null 2>&1
"$trig" --headless --keys 'x11' --shots "$work/page-picture" --scale 3 >/dev/null 2>&1
menu_picture=$(ls "$work/menu-picture"/*.png 2>/dev/null | sort | tail -n 1)
page_png=$(ls "$work/page"/*.png 2>/dev/null | sort | tail -n 1)
page_picture=$(ls "$work/page-picture"/*.png 2>/dev/null | sort | tail -n 1)
[[ -n "$menu_picture" && -n "$page_png" && -n "$page_picture" ]] ||
  fail "the headless runs at a scale wrote no shots"

# ---- The real window -------------------------------------------------------

cd "$(dirname "$trig")" || fail "cannot enter $(dirname "$trig")"
SDL_AUDIODRIVER=dummy XDG_PICTURES_DIR="$work/pictures" "$trig" >"$work/trig.out" 2>"$work/trig.err" &
trig_pid=$!

window=""
for _ in $(seq 1 200); do
  running "$trig_pid" || fail "trig ended before its window appeared"
  window=$(xdotool search --onlyvisible --name '^Trigonometry$' 2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || fail "no window appeared within 20 s"

# Xvfb has no window manager: give the window the keyboard focus directly.
focused=""
for _ in $(seq 1 20); do
  xdotool windowfocus "$window" 2>/dev/null
  if [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; then
    focused=yes
    break
  fi
  sleep 0.1
done
[[ -n "$focused" ]] || fail "could not give the window the keyboard focus"

shot=0
# Takes screenshots until the window shows `expected` (a headless PNG), or
# `seconds` have passed; on failure the last check's findings are printed.
wait_for_screen() {
  local expected=$1 seconds=$2 what=$3
  local deadline=$((SECONDS + seconds))
  local file
  while :; do
    shot=$((shot + 1))
    file="$work/window-$shot.ppm"
    if import -window "$window" -depth 8 "ppm:$file" 2>/dev/null &&
       "$check" "$expected" "$file" --quiet >/dev/null 2>&1; then
      echo "ok: the window shows the $what"
      "$check" "$expected" "$file" | sed 's/^/    /'
      return 0
    fi
    if ((SECONDS >= deadline)); then
      echo "the window does not show the $what; the last screenshot:"
      [[ -f "$file" ]] && "$check" "$expected" "$file" | sed 's/^/    /'
      return 1
    fi
    sleep 0.2
  done
}

wait_for_screen "$title_png" 6 "title" || fail "title screen"

# The window's icon as the window system holds it (width, height, then one
# ARGB number a pixel), against the installed PNG's pixels, opaque.
xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON |
  sed 's/^_NET_WM_ICON=//; s/, /\n/g' >"$work/icon.window" ||
  fail "cannot read the window's icon"
{
  echo 64
  echo 64
  convert "$icon" -depth 8 rgb:- | od -An -tu1 -v |
    awk '{ for (i = 1; i <= NF; i++) { v[n++] = $i; if (n == 3) { printf "%.0f\n", 4278190080 + v[0] * 65536 + v[1] * 256 + v[2]; n = 0 } } }'
} >"$work/icon.expected"
[[ $(wc -l <"$work/icon.expected") -eq $((2 + 64 * 64)) ]] || fail "cannot read $icon"
cmp -s "$work/icon.window" "$work/icon.expected" ||
  fail "the window's icon is not $icon (the window has: $(head -c 60 "$work/icon.window" | tr '\n' ' ')...)"
echo "ok: the window's icon is the program's 64 x 64 icon"
# The window's class (WM_CLASS), which the desktop entry names as its
# StartupWMClass so that a dock ties the window to its launcher.
desktop_entry=$(dirname "$0")/../packaging/org.example.trig.desktop
wm_class=$(xprop -id "$window" -notype WM_CLASS | sed -n 's/^WM_CLASS = "[^"]*", "\([^"]*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[[ -n "$startup_class" && "$wm_class" == "$startup_class" ]] ||
  fail "the window's class is '$wm_class' but the desktop entry's StartupWMClass is '$startup_class'"
echo "ok: the window's class is $wm_class, the desktop entry's StartupWMClass"
wait_for_screen "$description_png" 10 "course description" || fail "course description"
xdotool key x
wait_for_screen "$menu_png" 10 "main menu" || fail "main menu"

# F12: the screen as a picture in the pictures folder (made, since it is
# missing), named with the date and time, and said on stderr.
pictures_taken=0
save_picture() {
  local expected=$1 what=$2 picture=""
  xdotool key F12
  pictures_taken=$((pictures_taken + 1))
  # Saved once trig says so (the file appears while it is written).
  for _ in $(seq 1 50); do
    if [[ $(grep -c "saved the screen as" "$work/trig.err") -ge $pictures_taken ]]; then
      picture=$(ls -t "$work/pictures"/*.png 2>/dev/null | head -n 1)
      break
    fi
    sleep 0.1
  done
  [[ -n "$picture" ]] || fail "F12 saved no picture of the $what in $work/pictures"
  [[ $(ls "$work/pictures"/*.png | wc -l) -eq $pictures_taken ]] || fail "F12 saved more than one picture"
  [[ $(basename "$picture") =~ ^trig-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(-[0-9]+)?\.png$ ]] ||
    fail "the picture's name $(basename "$picture") has no date and time"
  grep -q "saved the screen as $picture" "$work/trig.err" || fail "trig did not say where it saved $picture"
  "$check" --same "$expected" "$picture" | sed 's/^/    /'
  "$check" --same "$expected" "$picture" >/dev/null || fail "the picture of the $what is not the headless one"
  echo "ok: F12 saved the $what as the headless picture at the window's scale"
}
save_picture "$menu_picture" "main menu"
# The key is no key of the course: the menu is still there, and 1 1 opens
# page 1 of Section I after its chapter card.
wait_for_screen "$menu_png" 5 "main menu after F12" || fail "main menu after F12"
xdotool key 1
sleep 0.5
xdotool key 1
wait_for_screen "$page_png" 10 "first page of Section I" || fail "page 1"
save_picture "$page_picture" "first page of Section I"
wait_for_screen "$page_png" 5 "first page after F12" || fail "page 1 after F12"
# Back to the main menu: 0 leaves the pages, 9 the section.
xdotool key 0
sleep 0.5
xdotool key 9
wait_for_screen "$menu_png" 10 "main menu again" || fail "main menu again"

# At a prompt the program sleeps in its event wait: over three seconds at
# the main menu (where only the cursor blinks) it may use at most 3% of one
# processor. A loop that polls, or that repaints the whole window at every
# blink, would use far more.
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$trig_pid/stat"; }
before=$(cpu)
sleep 3
after=$(cpu)
used_ms=$(( (after - before) * 1000 / ticks ))
((used_ms <= 90)) || fail "the program used ${used_ms} ms of processor time in 3 s at a prompt"
echo "ok: ${used_ms} ms of processor time in 3 s at the main menu"

# Letterboxed: wider than 4:3, and then taller (at a width that still
# gives every text column at least one window column); then 4:3 windows
# whose width is a whole multiple of the text screen's (nearest neighbour
# across, filtered only down) with room for just one and for two window
# columns a text column.
xdotool windowmove "$window" 0 0
for size in "1000 600" "880 1000" "640 480" "1280 960"; do
  read -r w h <<<"$size"
  xdotool windowsize "$window" "$w" "$h"
  wait_for_screen "$menu_png" 5 "main menu in a ${w}x${h} window" || fail "main menu at ${w}x${h}"
  geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [[ "$geometry" == "${w}x${h}" ]] || fail "the window is $geometry, not ${w}x${h}"
done

# ESC at the main menu ends the program with status 0, within a few seconds.
xdotool key Escape
for _ in $(seq 1 50); do
  running "$trig_pid" || break
  sleep 0.1
done
running "$trig_pid" && fail "trig still runs 5 s after ESC at the main menu"
wait "$trig_pid"
status=$?
trig_pid=""
((status == 0)) || fail "trig ended with status $status after ESC, not 0"
echo "ok: ESC at the main menu ended trig with status 0"
echo "PASS"
exit 0
