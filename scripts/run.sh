#!/usr/bin/env bash
# Builds Banksmith.exe with MinGW and starts it under Wine: the 32-bit program
# where this machine runs 32-bit programs, the 64-bit one elsewhere.
#   scripts/run.sh [BUILD_DIR]   (default build-win, or build-win64 for x86-64)
# Needs an X display (DISPLAY); for a virtual one: Xvfb :1 & DISPLAY=:1 scripts/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

"$here/setup.sh"
. "$here/wine-env.sh"
banksmith_pick_windows_arch
if [ "$banksmith_arch" = i686 ]; then
  wine_arch=win32 default_build=build-win
else
  wine_arch=win64 default_build=build-win64
fi
build=${1:-$default_build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
echo "run.sh: Banksmith.exe for $banksmith_arch: $banksmith_arch_reason"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$banksmith_arch.cmake"
fi
cmake --build "$build" --target Banksmith -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: built $build/app/Banksmith.exe; set DISPLAY to an X display to start it" >&2
  exit 1
fi
banksmith_wine_env "$wine_arch"
banksmith_wine_prefix
exec "$banksmith_wine" "$build/app/Banksmith.exe"
