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
run "scale out of range"                     2 '' "${usage}.*--scale.*17" --export "$work/b" --scale 17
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

# The course's own ends.
run "ESC at the main menu"                   0 '' '' --headless --keys 'x<esc>'
run "script runs out"                        3 '' '' --headless --keys 'x'
run "Ctrl+Break"                             255 '' '' --headless --keys 'x<break>'

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo PASS
