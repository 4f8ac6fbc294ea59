#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The course's window side by side with a reference emulator and with the
# least a windowed program can do, measured in one loop on one X server of
# our own (Xvfb), several times over:
#
#   trig        the course, at the Section I prompt for a page number
#               (keys x 1 3), where typed digits are echoed
#   dosbox      Debian's DOSBox at its own prompt, as a reference emulator
#               (only keys are typed at it: no program is run in it)
#   floor-sdl   an SDL2 window with the course's render hints (none of its
#               start-up trims), a 640 x 200 picture
#               scaled to the window by SDL's software renderer, one cell of
#               it changed and the window presented again on each key
#   floor-xlib  a plain Xlib window that repaints one cell on each key
#
# All of them blink a cursor at the same pace (3.75 times a second) except
# where DOSBox sets its own. bench/window/window_probe starts each program
# and measures the time to its first frame that is not all black, a key's
# echo (XTEST press to the first pixels that show it) at 960 x 720 and in
# a 1920 x 1440 window, its idle processor time and wake-ups (context
# switches) over an idle period, its threads and its peak memory (VmHWM);
# for the course also a page turn (ENTER and 1 on the first pages). It
# prints a Markdown table of median (min-max) for each program, and the
# course's ratios to the floors (and to --baseline).
#
# In the same loop, each round also times the course's headless walk
# through both sections (title to closing page, 114 shots) with --shots
# and without, taking turns, and prints that round's ratio of the medians:
# what writing the shots costs. A round over 3 times is flagged, and the
# table ends with every round's ratio and the largest.
#
#   bench/window/compare.sh [--rounds N] [--idle SECONDS] [--count KEYS]
#                           [--first N] [--walks N] [--baseline OLD_TRIG]
#                           [--build DIR] [--raw FILE]
#
#   --rounds N      times round the loop (default 5)
#   --idle S        the idle period of each run (default 20)
#   --count N       keys timed in each run (default 20)
#   --first N       runs of each program a round that only time the first
#                   frame, pooled with the first frames of the other runs
#                   (default 5): the first frame is one figure a run
#   --walks N       headless walks a round with shots, and as many without
#                   (default 10)
#   --baseline P    also measure another build of trig (say, the one before
#                   a change), with its ratio
#   --build DIR     the build folder (default build)
#   --raw FILE      keep every measurement, one a line
#
# Run by hand, not by CI: it takes about four minutes a round (six with
# --baseline).
# As root it installs what is missing with apt-get (Xvfb, the X11, XTEST
# and DAMAGE headers, DOSBox, and what scripts/install-deps.sh names).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

rounds=5
idle=20
count=20
first=5
walks=10
baseline=""
build=build
raw=""
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --walks) walks=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --build) build=$2; shift 2 ;;
    --raw) raw=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--idle S] [--count N] [--first N] [--walks N] [--baseline TRIG] [--build DIR] [--raw FILE]" >&2
       exit 2 ;;
  esac
done

# ---- What it needs -------------------------------------------------------

scripts/install-deps.sh
packages=(xvfb x11-utils libx11-dev libxtst-dev libxdamage-dev dosbox python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "These packages are missing: ${missing[*]}"
    echo "Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

# Configured again so that the probe's targets exist once the headers do.
if [[ -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target trig window_probe floor_xlib floor_sdl >/dev/null
build=$(realpath "$build")
probe=$build/bench/window/window_probe

work=$(mktemp -d "${TMPDIR:-/tmp}/trig-compare.XXXXXX")
xvfb_pid=""
cleanup() {
  # Only what this script started, by its process id (the probe ends the
  # programs it starts itself).
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- A display of our own, large enough for 1920 x 1440 -------------------

for n in $(seq 140 180); do
  [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
  Xvfb ":$n" -screen 0 2048x1536x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      break 2
    fi
    sleep 0.1
  done
  kill -TERM "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || { echo "could not start Xvfb on any display from :140 to :180" >&2; exit 1; }
# No sound device is needed: SDL's dummy driver keeps the timing.
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/dosbox-home"

results=$work/results.tsv
: >"$results"

# One run of the probe: program name, what the figures are called, then the
# probe's options and the command.
measure() {
  local name=$1 label=$2
  shift 2
  local out
  if ! out=$("$probe" "$@" 2>>"$work/$name.log"); then
    echo "  $name ($label): the probe failed; the last of its log:" >&2
    tail -n 5 "$work/$name.log" >&2
    return 0
  fi
  while read -r figure values; do
    for v in $values; do printf '%s\t%s\t%s\t%s\n' "$name" "$label" "$figure" "$v" >>"$results"; done
  done <<<"$out"
}

trig_prompt=(--setup 4000:x,800:1,800:3 --keys 7,BackSpace --count "$count")
trig_pages=(--setup 4000:x,800:1,800:1 --settle 4000 --keys Return,1 --count 10 --gap 3500 --learn 500 --idle 0)
echo_keys=(--keys 7,BackSpace --count "$count")

first_only=(--settle 0 --count 0 --idle 0)

run_trig() {
  local name=$1 binary=$2
  (cd "$(dirname "$binary")" &&
     measure "$name" 960 "${trig_prompt[@]}" --idle "$idle" -- "$binary" &&
     measure "$name" 1920 "${trig_prompt[@]}" --size 1920x1440 --idle 0 -- "$binary" &&
     measure "$name" pages "${trig_pages[@]}" -- "$binary" &&
     for _ in $(seq 1 "$first"); do measure "$name" first "${first_only[@]}" -- "$binary"; done)
}

run() {
  case "$1" in
    trig) run_trig trig "$build/trig" && run_walks trig "$build/trig" ;;
    trig-before) run_trig trig-before "$baseline" && run_walks trig-before "$baseline" ;;
    dosbox)
      # At its own window size: its picture does not follow the window's.
      HOME="$work/dosbox-home" measure dosbox 960 --settle 3000 "${echo_keys[@]}" --idle "$idle" -- dosbox
      for _ in $(seq 1 "$first"); do HOME="$work/dosbox-home" measure dosbox first "${first_only[@]}" -- dosbox; done ;;
    floor-sdl | floor-xlib)
      local binary=$build/bench/window/${1/-/_}
      measure "$1" 960 "${echo_keys[@]}" --idle "$idle" -- "$binary"
      measure "$1" 1920 "${echo_keys[@]}" --size 1920x1440 --idle 0 -- "$binary"
      for _ in $(seq 1 "$first"); do measure "$1" first "${first_only[@]}" -- "$binary"; done ;;
  esac
}

# The headless walk: both sections studied page by page, from the title to
# the closing page (the script runs out there: status 3).
walk_keys="x11$(printf '<enter>%.0s' {1..46})921$(printf '<enter>%.0s' {1..46})"

# One headless walk of a build (more options after it); its time in
# milliseconds, from the start of the process to its end, on standard output.
walk_once() {
  local binary=$1
  shift
  local t0 t1 status=0
  t0=$EPOCHREALTIME
  "$binary" --headless --keys "$walk_keys" "$@" >/dev/null 2>>"$work/headless.log" || status=$?
  t1=$EPOCHREALTIME
  if ((status != 3)); then
    echo "  the headless walk ended with status $status (3 expected); the last of its log:" >&2
    tail -n 5 "$work/headless.log" >&2
    return 1
  fi
  python3 -c 'import sys; print(f"{(float(sys.argv[2]) - float(sys.argv[1])) * 1000:.3f}")' "$t0" "$t1"
}

# Walks of one build with shots and without, taking turns, and the round's
# ratio of their medians (flagged over 3).
run_walks() {
  local name=$1 binary=$2 plain=() shot=() ms
  mkdir -p "$work/shots-$name"
  for _ in $(seq 1 "$walks"); do
    ms=$(walk_once "$binary") || return 0
    plain+=("$ms")
    ms=$(walk_once "$binary" --shots "$work/shots-$name") || return 0
    shot+=("$ms")
  done
  for ms in "${plain[@]}"; do printf '%s\twalk\twalk_ms\t%s\n' "$name" "$ms" >>"$results"; done
  for ms in "${shot[@]}"; do printf '%s\twalk\twalk_shots_ms\t%s\n' "$name" "$ms" >>"$results"; done
  python3 - "$name" "$round" "${#plain[@]}" "${plain[@]}" "${shot[@]}" >>"$results" <<'PY'
import statistics, sys
name, round_, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
plain = [float(x) for x in sys.argv[4:4 + n]]
shot = [float(x) for x in sys.argv[4 + n:]]
ratio = statistics.median(shot) / statistics.median(plain)
print(f"  {name}, headless walk: {statistics.median(plain):.1f} ms, with shots {statistics.median(shot):.1f} ms,"
      f" {ratio:.2f}x{'  OVER 3x' if ratio > 3 else ''}", file=sys.stderr)
print(f"{name}\twalk\tshots_ratio\t{ratio}")
PY
}

programs=(trig dosbox floor-sdl floor-xlib)
[[ -n "$baseline" ]] && programs+=(trig-before)
for round in $(seq 1 "$rounds"); do
  # Each round starts with another program, so that none always comes first.
  order=()
  for i in "${!programs[@]}"; do order+=("${programs[$(((i + round - 1) % ${#programs[@]}))]}"); done
  echo "round $round of $rounds: ${order[*]}" >&2
  for p in "${order[@]}"; do run "$p"; done
done
[[ -n "$raw" ]] && cp "$results" "$raw"

python3 - "$results" "$baseline" <<'EOF'
import statistics, sys
from collections import defaultdict

rows = defaultdict(list)
for line in open(sys.argv[1]):
    name, label, figure, value = line.rstrip("\n").split("\t")
    # Every run's first frame is the same measurement, whatever follows it.
    if figure == "first_frame_ms":
        label = "960"
    rows[(name, label, figure)].append(float(value))
have_before = bool(sys.argv[2])

figures = [
    ("first frame not all black, ms", "960", "first_frame_ms", 1),
    ("key → pixels at 960 × 720, ms", "960", "key_ms", 1),
    ("key → pixels at 1920 × 1440, ms", "1920", "key_ms", 1),
    ("page turn, key → pixels, ms", "pages", "key_ms", 1),
    ("idle processor, % of one", "960", "idle_cpu_pct", 1),
    ("idle wake-ups a second", "960", "wakeups_per_s", 1),
    ("threads", "960", "threads", 1),
    ("peak memory (VmHWM), MB", "960", "vmhwm_kb", 1 / 1024),
    ("headless walk of the course, ms", "walk", "walk_ms", 1),
    ("the walk with its 114 shots, ms", "walk", "walk_shots_ms", 1),
]
programs = ["trig"] + (["trig-before"] if have_before else []) + ["floor-sdl", "floor-xlib", "dosbox"]

def cell(values, scale):
    if not values:
        return "–"
    v = sorted(x * scale for x in values)
    whole = all(x == int(x) for x in v) or v[-1] >= 100
    fmt = (lambda x: f"{x:.0f}") if whole else (lambda x: f"{x:.2f}") if v[-1] < 10 else (lambda x: f"{x:.1f}")
    return f"{fmt(statistics.median(v))} ({fmt(v[0])}–{fmt(v[-1])})"

def ratio(a, b, key):
    if not a or not b or statistics.median(b) == 0:
        return "–"
    if key == "vmhwm_kb":  # memory: how much more
        return f"{(statistics.median(a) - statistics.median(b)) / 1024:+.1f} MB"
    return f"{statistics.median(a) / statistics.median(b):.2f}"

header = (["figure: median (min–max)"] + programs + ["trig ÷ floor-sdl", "trig ÷ floor-xlib"] +
          (["trig ÷ trig-before"] if have_before else []))
print("| " + " | ".join(header) + " |")
print("|" + "---|" * len(header))
for title, label, key, scale in figures:
    line = [title]
    for p in programs:
        line.append(cell(rows.get((p, label, key), []), scale))
    trig = rows.get(("trig", label, key), [])
    line.append(ratio(trig, rows.get(("floor-sdl", label, key), []), key))
    line.append(ratio(trig, rows.get(("floor-xlib", label, key), []), key))
    if have_before:
        line.append(ratio(trig, rows.get(("trig-before", label, key), []), key))
    print("| " + " | ".join(line) + " |")
runs = len(rows.get(("trig", "960", "threads"), []))
print(f"\n{runs} rounds; the first frames pool every run of a program, the key figures every key of every round;"
      " memory is compared as a difference. DOSBox at its own window size (640 × 400).")
for p in ["trig"] + (["trig-before"] if have_before else []):
    ratios = rows.get((p, "walk", "shots_ratio"), [])
    if not ratios:
        continue
    over = [str(i + 1) for i, r in enumerate(ratios) if r > 3]
    print(f"\n{p}, headless walk with shots ÷ without, each round (medians of the round): "
          + ", ".join(f"{r:.2f}" for r in ratios) + f"; the largest {max(ratios):.2f}"
          + (f". OVER 3× in round {', '.join(over)}" if over else ", none over 3×") + ".")
EOF
