#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the tree names its licence in its first lines, as
# "SPDX-License-Identifier: GPL-3.0-or-later". Usage: spdx_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . -path './build*' -prune -o -path '*/node_modules' -prune -o -type f -print | sed 's|^\./||')
fi
missing=()
checked=0
for f in "${files[@]}"; do
  [[ -f "$f" ]] || continue
  case "$f" in
    *.cpp | *.h | *.js | *.sh | *.py | *.cmake | *.html | *.txt | *.desktop | *.xml.in | *.1 | CMakeLists.txt | */CMakeLists.txt | .ci/run | .clang-format) ;;
    *) continue ;;
  esac
  case "$f" in */node_modules/*) continue ;; esac
  checked=$((checked + 1))
  head -n 5 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || missing+=("$f")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  printf 'no SPDX-License-Identifier line in the first five lines of:\n'
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "$checked source files name their licence"
