#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the course for the browser, with Debian's Emscripten:
#   build-web/site/            index.html trig.js trig.wasm trig.data, for
#                              any static web server
#   build-web/site/trig-single.html   everything in one file, for opening
#                              straight from disk
#   build-web/site/sw.js etc.     the service worker, the web app manifest
#                              and its icons
#   build-web/site/booklet/    the course as a booklet, exported by the
#                              native program
# txt.dat, the icons and the native trig that exports the booklet come from
# the native build (build/), which is brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v emcc >/dev/null || ! command -v emcmake >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: emscripten"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends emscripten
  else
    echo "Emscripten is missing. Install it with:"
    echo "  sudo apt-get install -y emscripten"
    exit 1
  fi
fi

# Debian's emcc runs its JavaScript tools with the node on PATH, and finds
# their modules (acorn and the rest) only where Debian keeps them; a node
# from elsewhere does not look there.
if [[ -z "${NODE_PATH:-}" ]]; then
  for dir in /usr/share/nodejs /usr/lib/nodejs /usr/share/javascript; do
    if [[ -d "$dir/acorn" ]]; then
      export NODE_PATH="$dir"
      break
    fi
  done
fi

if [[ ! -f build/build.ninja && ! -f build/Makefile ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target course_data web_icons trig

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
emcmake cmake -S . -B build-web "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DTRIG_WINDOW=OFF -DTRIG_TESTS=OFF -DTRIG_WEB_TXT_DAT="$PWD/build/txt.dat" \
  -DTRIG_WEB_ICON_DIR="$PWD/build/icons/web" -DTRIG_NATIVE_TRIG="$PWD/build/trig" >/dev/null
cmake --build build-web

for f in index.html trig.js trig.wasm trig.data trig-single.html manifest.webmanifest \
         icon-192.png icon-512.png icon-maskable-512.png sw.js booklet/index.html booklet/answers.txt; do
  [[ -s build-web/site/$f ]] || { echo "web/build.sh: build-web/site/$f was not made" >&2; exit 1; }
done
echo "The course for the browser is in build-web/site/"
