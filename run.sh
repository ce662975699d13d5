#!/usr/bin/env bash
# Sets up, builds and opens the window on the example in example/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target phrase-coder -j"$(nproc)"
cd example
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: the window opens in a virtual X server (Xvfb) and is not visible." >&2
    exec xvfb-run -a ../build/phrase-coder "$@"
fi
exec ../build/phrase-coder "$@"
