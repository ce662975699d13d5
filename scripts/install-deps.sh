#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Quick when everything is there: apt is only asked when a package is missing.
set -euo pipefail

packages=(
    cmake g++ make
    qtbase5-dev qtbase5-dev-tools
    fonts-wqy-microhei          # the captions are Chinese
    xvfb xauth x11-utils xdotool python3 python3-xlib   # the real-window test
    clang libclang-rt-14-dev    # the fuzz targets: clang and its libFuzzer
    clang-tidy cppcheck         # the static analysis
    binutils-mingw-w64-x86-64 llvm   # the Windows resource file compiled
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
