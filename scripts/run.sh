#!/usr/bin/env bash
# Builds Banksmith.exe with the MinGW toolchain and starts it under Wine.
#   scripts/run.sh [BUILD_DIR]   (default build-win)
# Needs an X display (DISPLAY); for a virtual one: Xvfb :1 & DISPLAY=:1 scripts/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-build-win}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

"$here/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
fi
cmake --build "$build" --target Banksmith -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: built $build/app/Banksmith.exe; set DISPLAY to an X display to start it" >&2
  exit 1
fi
. "$here/wine-env.sh"
banksmith_wine_prefix
exec wine "$build/app/Banksmith.exe"
