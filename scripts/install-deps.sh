#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages this project needs, when they are missing.
#   scripts/install-deps.sh          what building and running need
#   scripts/install-deps.sh --test   also what the tests need (Xvfb, a browser...)
# As root it runs apt-get itself; otherwise it prints the command to run.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          libsdl2-dev libfribidi-dev libpng-dev zlib1g-dev libcli11-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(googletest libgtest-dev libbenchmark-dev python3 clang-format hspell
             clang libclang-rt-14-dev
             xvfb xdotool x11-utils imagemagick
             emscripten chromium poppler-utils
             lintian desktop-file-utils appstream groff man-db dpkg-dev file
             debhelper devscripts)
  # Node.js may come from elsewhere than Debian (with its own npm); only
  # ask for Debian's when there is none.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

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
