#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ file of the tree must match .clang-format: names the files that
# do not, and how to mend them. Usage: format_test.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
cd "$1"
tool=${2:-clang-format}
if ! command -v "$tool" >/dev/null; then
  echo "clang-format is missing (scripts/install-deps.sh --test installs it)"
  exit 77
fi
if git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
bad=()
for f in "${files[@]}"; do
  [[ -f "$f" ]] || continue
  if ! "$tool" --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [[ ${#bad[@]} -gt 0 ]]; then
  printf 'not formatted with .clang-format:\n'
  printf '  %s\n' "${bad[@]}"
  printf 'mend with: clang-format -i %s\n' "${bad[*]}"
  exit 1
fi
echo "${#files[@]} files match .clang-format"
