#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and opens the course in a window.
# Extra arguments go to the program (for example --fullscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIG_TESTS=OFF >/dev/null
cmake --build build --target trig course_data
cd build
exec ./trig "$@"
