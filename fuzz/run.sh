#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs each fuzz target for a bounded time, all at once, from the seed
# corpora kept in fuzz/seeds/ (course_file's serve course_screen too: the
# course file, records that hold the codes the screen acts on, one cut
# short) and seeds made of the project's own files: the course/ page
# sources (as "NN" and the source, NN the page), the built txt.dat and
# course.dat (and cut-short copies), and the key scripts of the tests.
#
#   fuzz/run.sh [BUILD_DIR [SECONDS]]     (defaults: build-fuzz, 30)
#
# Build first with: cmake --preset fuzz && cmake --build --preset fuzz
# Exits non-zero when a target finds an input that fails; the input is kept
# in BUILD_DIR/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-30}
targets=(course_page course_file course_screen course_data key_script)

for t in "${targets[@]}"; do
  [[ -x "$build/fuzz/${t}_fuzzer" ]] || { echo "missing $build/fuzz/${t}_fuzzer: build the fuzz preset first"; exit 1; }
done
[[ -f "$build/txt.dat" ]] || { echo "missing $build/txt.dat: build the fuzz preset first"; exit 1; }

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{course_page,course_file,course_screen,course_data,key_script} "$build/fuzz-corpus" \
  "$build/fuzz-findings"
for t in course_page course_file course_data key_script; do cp fuzz/seeds/$t/* "$seeds/$t/"; done

for source in course/*/section*/page*.txt; do
  page=$(basename "$source" .txt)
  page=${page#page}
  { printf '%s' "$page"; cat "$source"; } >"$seeds/course_page/$page"
done
cp "$build/txt.dat" "$seeds/course_file/txt.dat"
head -c 29000 "$build/txt.dat" >"$seeds/course_file/cut-short"
head -c 1000 "$build/txt.dat" >"$seeds/course_file/a-little"
cp "$build/course.dat" "$seeds/course_data/course.dat"
head -c 20000 "$build/course.dat" >"$seeds/course_data/cut-short"
cp "$seeds"/course_file/* "$seeds/course_screen/"
n=0
# Key scripts: the strings the tests hand to RunKeys and to --keys.
while IFS= read -r script; do
  printf '%s' "$script" >"$seeds/key_script/$n"
  n=$((n + 1))
done < <(grep -ohE 'RunKeys\("[^"]*"' tests/*.cpp | sed -E 's/^RunKeys\("//; s/"$//'
         grep -ohE -- "--keys '[^']*'" tests/*.sh web/e2e/*.js 2>/dev/null | sed -E "s/^--keys '//; s/'$//")

echo "fuzzing for $seconds s each: ${targets[*]}"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/fuzz-corpus/$t"
  "$build/fuzz/${t}_fuzzer" "$build/fuzz-corpus/$t" "$seeds/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$t-" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$build/fuzz-$t.log" | grep -oE '[0-9]+$' || echo "?")
    cov=$(grep -oE 'cov: [0-9]+' "$build/fuzz-$t.log" | tail -n 1 || true)
    echo "ok: $t: $runs inputs, $cov, $(ls "$seeds/$t" | wc -l) seeds"
  else
    failed=1
    echo "FAIL: $t found an input that fails; the end of its log ($build/fuzz-$t.log):"
    tail -n 40 "$build/fuzz-$t.log"
    ls "$build/fuzz-findings/$t-"* 2>/dev/null | sed 's/^/    input kept: /'
  fi
done
exit "$failed"
