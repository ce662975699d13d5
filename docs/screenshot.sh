#!/bin/sh
# Takes docs/window.png: the program's window as it opens in example/, with
# the example code table loaded. Builds nothing; give it the executable.
#
#   docs/screenshot.sh [EXECUTABLE [OUTPUT.png]]
#
# Defaults: build/phrase-coder and docs/window.png, both from the top of the
# source tree. Needs xvfb-run, xdotool, ImageMagick's import and a CJK font
# (fonts-wqy-microhei), so the captions show as characters and not as boxes.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

exe=${1:-$top/build/phrase-coder}
out=${2:-$top/docs/window.png}
case $exe in /*) ;; *) exe=$(pwd)/$exe ;; esac
case $out in /*) ;; *) out=$(pwd)/$out ;; esac

[ -x "$exe" ] || { echo "no executable at $exe (build it first)" >&2; exit 1; }
[ -d "$top/example" ] || { echo "no example folder at $top/example" >&2; exit 1; }
for tool in xvfb-run xdotool import fc-list; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
# Without a Chinese font the toolkit draws every caption as boxes.
[ -n "$(fc-list :lang=zh family)" ] || { echo "no Chinese font found (install fonts-wqy-microhei)" >&2; exit 1; }

if [ -z "${SCREENSHOT_IN_X:-}" ]; then
    # Run again inside a fresh virtual screen of our own.
    SCREENSHOT_IN_X=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$exe" "$out"
fi

runtime=$(mktemp -d)
log=$(mktemp)
cd "$top/example"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime "$exe" 2>"$log" &
pid=$!
cleanup() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$runtime" "$log"
}
trap cleanup EXIT

win=
tries=0
while [ -z "$win" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "the window did not come up; the program said:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
    win=$(xdotool search --onlyvisible --pid "$pid" --name 'Velkaro' 2>/dev/null | head -n 1) || true
done
# Mapped is not yet painted: give the first paint a moment.
sleep 1

mkdir -p "$(dirname "$out")"
import -window "$win" "$out"
echo "wrote $out"
