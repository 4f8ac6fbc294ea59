#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser end-to-end test, run by ctest as browser_e2e:
#   web/e2e/run.sh NATIVE_BUILD_DIR
# It needs build-web/site (web/build.sh makes it) and exits with 77, which
# ctest counts as skipped, when that folder does not exist. The node
# modules are installed from package-lock.json when they are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
site="$root/build-web/site"
if [[ ! -d "$site" ]]; then
  echo "SKIP: $site does not exist (web/build.sh makes it)"
  exit 77
fi
cd "$here"
if [[ ! -d node_modules/playwright-core || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
exec node browser_test.js "$build" "$site"
