#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line as GNU tools have it: --help and --version on standard
# output with status 0, a usage error as "trig: REASON" on standard error
# with status 2, and the statuses of the course's own ends.
#
#   command_line_test.sh TRIG VERSION

set -u

trig=${1:?usage: command_line_test.sh TRIG VERSION}
version=${2:?usage: command_line_test.sh TRIG VERSION}

work=$(mktemp -d "${TMPDIR:-/tmp}/trig-command-line-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...
# Runs trig with ARGS from the build folder (where txt.dat is); the status
# must be STATUS and each stream must match its extended regular expression
# ('' for a stream that must stay empty).
run() {
  local name=$1 want=$2 out_re=$3 err_re=$4
  shift 4
  (cd "$(dirname "$trig")" && "$trig" "$@" >"$work/out" 2>"$work/err")
  local status=$? problem=""
  ((status == want)) || problem="status $status, not $want"
  if [[ -z "$out_re" ]]; then
    [[ -s "$work/out" ]] && problem+="${problem:+; }printed on standard output"
  else
    grep -Eq -- "$out_re" "$work/out" || problem+="${problem:+; }standard output does not match /$out_re/"
  fi
  if [[ -z "$err_re" ]]; then
    [[ -s "$work/err" ]] && problem+="${problem:+; }printed on standard error"
  else
    grep -Eq -- "$err_re" "$work/err" || problem+="${problem:+; }standard error does not match /$err_re/"
  fi
  if [[ -n "$problem" ]]; then
    echo "FAIL: $name (trig $*): $problem"
    sed 's/^/    stdout: /' "$work/out" | head -n 20
    sed 's/^/    stderr: /' "$work/err" | head -n 20
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

usage='^trig: '

# --help and --version.
run "help names the program trig"           0 '^Usage: trig \[OPTIONS\]' '' --help
run "-h is --help"                           0 '^Usage: trig \[OPTIONS\]' '' -h
run "help ends with where to report"         0 'README' '' --help
run "version first line"                     0 "^trig $version\$" '' --version
run "version copyright"                      0 '^Copyright \(C\) [0-9]{4} ' '' --version
run "version licence"                        0 'GNU GPL version 3 or later' '' --version
run "version no warranty"                    0 'NO WARRANTY' '' --version

# Usage errors: status 2, "trig: " and the reason, nothing on standard output.
run "unknown option"                         2 '' "${usage}.*--bogus" --bogus
run "stray argument"                         2 '' "${usage}.*extra" extra
run "keys without headless"                  2 '' "$usage--keys requires --headless" --keys x
run "shots without headless"                 2 '' "$usage--shots requires --headless" --shots "$work/s"
run "events without headless"                2 '' "$usage--events requires --headless" --events "$work/e"
run "text without shots"                     2 '' "$usage--text requires --shots" --headless --keys x --text logical
run "text order unknown"                     2 '' "${usage}.*--text.*sideways" --headless --keys x --shots "$work/t" --text sideways
run "headless without keys"                  2 '' "$usage--headless requires --keys" --headless
run "headless and fullscreen"                2 '' "$usage(--fullscreen excludes --headless|--headless excludes --fullscreen)" \
  --headless --fullscreen --keys x
run "keys without a value"                   2 '' "$usage--keys" --headless --keys
run "unknown key name"                       2 '' "${usage}unknown key name <nope>" --headless --keys '<nope>'
run "unclosed key name"                      2 '' "${usage}unclosed '<'" --headless --keys '<enter'
run "key without a code page 862 code"       2 '' "${usage}.*has no code" --headless --keys 'ж'
touch "$work/file"
run "shots folder cannot be made"            2 '' "${usage}cannot make the shots folder" \
  --headless --keys '' --shots "$work/file/shots"
run "scale without export or shots"         2 '' "$usage--scale is for --export and --shots" --scale 2
# --scale is decimal, and says which is wrong: the form or the size.
for bad in 0x10 abc 3.0 -1 +3 '' ' 3' 1e1; do
  pattern=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$bad")
  run "scale '$bad' is not a whole number"   2 '' "^trig: --scale: $pattern is not a whole number\$" --export "$work/b" --scale "$bad"
done
for bad in 17 0 00 99999999999999999999; do
  run "scale $bad is out of range"           2 '' "^trig: --scale: $bad is out of range \(1 to 16\)\$" --export "$work/b" --scale "$bad"
done
# 010 is ten, not eight; 09 is nine: the title, a graphics screen, at N
# times 320 pixels.
for scale in 010 09; do
  rm -rf "$work/scaled"
  run "scale $scale in decimal"              3 '' '' --headless --keys '' --shots "$work/scaled" --scale "$scale"
  width=$(od -An -tu1 -j16 -N4 "$work/scaled/0000.png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  if ((width != 10#$scale * 320)); then
    echo "FAIL: --scale $scale gave a picture $width wide, not $((10#$scale * 320))"
    failures=$((failures + 1))
  fi
done
run "empty shots folder name"                2 '' "^trig: --shots: give a folder" --headless --keys x --shots ''
run "empty events file name"                 2 '' "^trig: --events: give a file" --headless --keys x --events ''
run "empty key-script file name"             2 '' "^trig: --keys-file: give a file" --headless --keys-file ''
run "keys and a key-script file"             2 '' "${usage}.*(--keys-file excludes --keys|--keys excludes --keys-file)" \
  --headless --keys x --keys-file "$work/k"
run "key-script file missing"                2 '' "^trig: cannot read the key script $work/nokeys: No such file" \
  --headless --keys-file "$work/nokeys"
run "key-script file a folder"               2 '' "^trig: cannot read the key script $work: it is a folder" \
  --headless --keys-file "$work"
printf 'x\xC0\xBC' >"$work/bad-keys"
run "key-script file not UTF-8, with its place" 2 '' "^trig: $work/bad-keys: the key script is not valid UTF-8: an overlong form \(C0 BC\) at byte 2" \
  --headless --keys-file "$work/bad-keys"
# Longer than any command line takes (131,071 bytes an argument): at the
# main menu a key with no meaning is read and passed over.
{ printf 'x'; head -c 300000 /dev/zero | tr '\0' 'q'; printf '<esc>'; } >"$work/long-keys"
run "a key script of 300,000 keys from a file" 0 '' '' --headless --keys-file "$work/long-keys"
(cd "$(dirname "$trig")" && printf 'x<esc>' | "$trig" --headless --keys-file - >"$work/out" 2>"$work/err")
status=$?
if ((status != 0)) || [[ -s "$work/err" ]]; then
  echo "FAIL: a key script on standard input: status $status, $(cat "$work/err")"
  failures=$((failures + 1))
else
  echo "ok: a key script on standard input"
fi
printf '<nope>' | (cd "$(dirname "$trig")" && "$trig" --headless --keys-file - >/dev/null 2>"$work/err")
grep -q '^trig: standard input: unknown key name <nope>' "$work/err" || {
  echo "FAIL: an error on standard input is not named so: $(cat "$work/err")"
  failures=$((failures + 1))
}
# What reorders text on a terminal is shown escaped, like a control.
run "right-to-left override shown escaped"   2 '' "^trig: the key '\\\\u202E' has no code in code page 862\$" \
  --headless --keys $'\u202e'
run "override in an unknown key name"        2 '' "^trig: unknown key name <a\\\\u202Eb>" --headless --keys $'<a\u202eb>'
if grep -q $'\u202e' "$work/err"; then
  echo "FAIL: U+202E reached the terminal"
  failures=$((failures + 1))
fi
run "export and headless"                    2 '' "$usage.*(--export excludes --headless|--headless excludes --export)" \
  --export "$work/b" --headless --keys x
run "booklet folder cannot be made"          2 '' "${usage}cannot export the booklet to $work/file/booklet" \
  --export "$work/file/booklet"
run "events file cannot be written"          2 '' "${usage}.*events" --headless --keys '' --events "$work/no/such/folder/events"
run "events file that takes nothing"         2 '' "${usage}cannot write the events file /dev/full: No space left on device" \
  --headless --keys 'x<esc>' --events /dev/full
run "overlong UTF-8 in the key script"       2 '' "${usage}the key script is not valid UTF-8: an overlong form \(C0 BC\) at byte 1" \
  --headless --keys $'\xC0\xBCenter>'
run "control characters shown escaped"       2 '' "${usage}unknown key name <\\\\x1B\[2J>" --headless --keys $'<\e[2J>'
run "control characters in an option shown escaped" 2 '' "${usage}.*--bogus\\\\x1B\[2J" $'--bogus\e[2J'

# A pipe whose reader has gone: the write fails, the run says so and ends
# with status 2, not by SIGPIPE without a word.
closed_pipe() {
  (cd "$(dirname "$trig")" && python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
p = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE, text=True)
print(p.returncode)
print(p.stderr, end="")' "$trig" "$@")
}
for args in "--headless --keys x<esc> --events /dev/stdout" "--help" "--version"; do
  # shellcheck disable=SC2086
  said=$(closed_pipe $args)
  if [[ "$(head -n 1 <<<"$said")" != 2 ]] || ! grep -q "^trig: .*Broken pipe" <<<"$said"; then
    echo "FAIL: trig $args into a closed pipe: $said"
    failures=$((failures + 1))
  else
    echo "ok: trig $args into a closed pipe: $(tail -n 1 <<<"$said")"
  fi
done

# An events FIFO that nobody reads is refused at once, not waited on.
mkfifo "$work/fifo"
run "events FIFO without a reader"           2 '' "^trig: the events file $work/fifo is a FIFO that no program is reading" \
  --headless --keys 'x<esc>' --events "$work/fifo"
exec 3<>"$work/fifo"
run "events FIFO with a reader"              0 '' '' --headless --keys 'x<esc>' --events "$work/fifo"
read -r -t 10 first <&3
exec 3>&-
[[ "$first" == "0 pause 3000" ]] || { echo "FAIL: the FIFO's reader got '$first'"; failures=$((failures + 1)); }

# ---- where the shots go -----------------------------------------------------
shots="$work/shots"
mkdir "$shots"
echo precious >"$work/target"
# A link at the temporary name an earlier version used, and the temporary
# of a run that was killed: the link is not written through, the litter goes.
ln -s "$work/target" "$shots/.0000.png.tmp"
echo litter >"$shots/.0003.txt.4242.tmp"
run "links at temporary names"               3 '' '' --headless --keys 'x1' --shots "$shots"
[[ "$(cat "$work/target")" == precious ]] || { echo "FAIL: a shot was written through a link"; failures=$((failures + 1)); }
left=$(cd "$shots" && ls -A | grep -v '^[0-9]\{4\}\.\(png\|txt\)$' || true)
[[ -z "$left" ]] || { echo "FAIL: left in the shots folder: $left"; failures=$((failures + 1)); }
# A link, a folder or a FIFO where a shot goes: refused with its name, and
# left as it was.
ln -sf "$work/target" "$shots/0001.png"
run "a link where a shot goes"               2 '' "^trig: cannot write $shots/0001.png: a symbolic link, not a shot\$" \
  --headless --keys 'x1' --shots "$shots"
rm "$shots/0001.png"
rm -f "$shots/0002.txt"
mkdir "$shots/0002.txt"
run "a folder where a shot goes"             2 '' "^trig: cannot write $shots/0002.txt: a folder, not a shot\$" \
  --headless --keys 'x1' --shots "$shots"
rmdir "$shots/0002.txt"
[[ "$(cat "$work/target")" == precious ]] || { echo "FAIL: the link's target changed"; failures=$((failures + 1)); }

# Two runs into one folder: the second is refused at the start while the
# first runs, and the first writes whole shots. The first, of 3,000 shots,
# is stopped as soon as its first event says it has the folder.
rm -rf "$shots" "$work/alone"
{ printf 'x'; head -c 3000 /dev/zero | tr '\0' 'q'; printf '<esc>'; } >"$work/many-keys"
(cd "$(dirname "$trig")" && "$trig" --headless --keys-file "$work/many-keys" --shots "$work/alone" >/dev/null 2>&1)
mkfifo "$work/held"
exec 3<>"$work/held"
(cd "$(dirname "$trig")" && exec "$trig" --headless --keys-file "$work/many-keys" --shots "$shots" --events "$work/held") &
first_run=$!
read -r -t 20 event <&3
kill -STOP "$first_run"
run "a second run into the same folder"      2 '' "^trig: the shots folder $shots is in use by another run\$" \
  --headless --keys 'x11<enter>' --shots "$shots"
kill -CONT "$first_run"
while read -r -t 20 event <&3 && [[ "$event" != *exit* ]]; do :; done
wait "$first_run"
status=$?
exec 3>&-
if ((status != 0)) || ! diff -r "$shots" "$work/alone" >/dev/null; then
  echo "FAIL: the first run ended with status $status, and its shots are not those of a run alone"
  failures=$((failures + 1))
else
  echo "ok: the first run's shots are whole"
fi

# No window: the message names the display that could not be reached.
if "$trig" --help | grep -q -- --fullscreen; then
  (cd "$(dirname "$trig")" && DISPLAY=:999 WAYLAND_DISPLAY= SDL_VIDEODRIVER= timeout 60 "$trig" >/dev/null 2>"$work/err")
  status=$?
  if ((status != 1)) || ! grep -q '^trig: cannot open a window: cannot reach the display :999 (DISPLAY)$' "$work/err"; then
    echo "FAIL: DISPLAY=:999: status $status, $(cat "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok: DISPLAY=:999 is named"
  fi
  (cd "$(dirname "$trig")" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 60 "$trig" >/dev/null 2>"$work/err")
  grep -q '^trig: cannot open a window: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set$' "$work/err" || {
    echo "FAIL: no display set: $(cat "$work/err")"
    failures=$((failures + 1))
  }
fi

# The course's own ends.
run "ESC at the main menu"                   0 '' '' --headless --keys 'x<esc>'
run "script runs out"                        3 '' '' --headless --keys 'x'
run "Ctrl+Break"                             255 '' '' --headless --keys 'x<break>'

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo PASS
