#!/usr/bin/env bash
# Takes screenshots of Banksmith.exe under Wine on a virtual X display: the
# main dialog, the about box, and a BIN TO CPR conversion's Open and Save As
# dialogs, each with its title bar. Writes docs/screenshots/*.png.
#   scripts/screenshots.sh [BUILD_DIR]   (default: the MinGW build this
#                                         machine runs, as scripts/run.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
. "$here/wine-env.sh"
banksmith_pick_windows_arch
if [ "$banksmith_arch" = i686 ]; then
  banksmith_wine_env win32
  build=${1:-build-win}
else
  banksmith_wine_env win64
  build=${1:-build-win64}
fi
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs/screenshots"
display=":${BANKSMITH_SCREENSHOT_DISPLAY:-93}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$banksmith_arch.cmake"
fi
cmake --build "$build" --target Banksmith app_screenshot_helper -j"$(nproc)"
exe="$build/app/Banksmith.exe"
helper="$build/tests/app/app_screenshot_helper.exe"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
cleanup() {
  timeout -k 5 30 wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
banksmith_wine_prefix

step() { timeout -k 5 60 "$banksmith_wine" "$helper" "$@" | tr -d '\r'; }
shoot() { import -display "$display" -window root -crop "$2" +repage "$out/$1.png"; echo "wrote docs/screenshots/$1.png ($2)"; }

work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
head -c 20000 /dev/urandom >"$work/game.bin"
winwork="Z:$(echo "$work" | tr / '\\')"

mkdir -p "$out"
timeout -k 5 120 "$banksmith_wine" "$exe" >/dev/null 2>&1 &
app=$!
shoot main "$(step main)"
shoot about "$(step click 1002)"
step press 1
sleep 0.5
shoot open-bin "$(step click 1000)"
shoot save-cpr "$(step name "$winwork\\game.bin")"
step press 2
sleep 0.5
step exit
wait "$app" || true
