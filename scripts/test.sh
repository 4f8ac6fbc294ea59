#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test: the unit
# and headless tests, the real window under Xvfb and the browser build in
# Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIG_TESTS=ON -DTRIG_WERROR="${TRIG_WERROR:-OFF}" >/dev/null
cmake --build build
if [[ -x web/build.sh ]]; then
  web/build.sh
fi
cd build
SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$(nproc)"
