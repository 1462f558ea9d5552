#!/usr/bin/env bash
# Sets up a Debian 12 machine (scripts/setup.sh) and runs every test:
# the native build under g++, the MinGW build under Wine on a virtual X
# display, and the checks that need clang. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

jobs=$(nproc)
failed=()

stage() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: ok"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

# Runs ctest on a build folder; a test that reports itself skipped fails the
# stage too, since here every test has what it needs (an X display included).
ctest_all() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@" 2>&1 | tee "$dir/ctest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
  if grep -q '\*\*\*Skipped' "$dir/ctest.log"; then
    echo "some tests were skipped:"; grep '\*\*\*Skipped' "$dir/ctest.log"; return 1
  fi
}

# Stages chain their steps with &&: set -e does not act inside a function
# that runs as the condition of an if.
native() {
  cmake -S . -B build -DBANKSMITH_WERROR=ON >/dev/null &&
    cmake --build build -j"$jobs" &&
    ctest_all build -j"$jobs"
}

# A virtual X display of our own and a fresh Wine prefix in the build folder,
# both ended on the way out.
start_display() {
  if [ -n "${xvfb_pid:-}" ]; then return 0; fi
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  DISPLAY=":$(tr -d '\n' <"$fd_file")"
  export DISPLAY
  rm -f "$fd_file"
  timeout 10 xdpyinfo >/dev/null
}

cleanup() {
  if [ -n "${BANKSMITH_WINEPREFIX:-}" ] && [ -d "$BANKSMITH_WINEPREFIX" ]; then
    WINEPREFIX=$BANKSMITH_WINEPREFIX wineserver -k 2>/dev/null || true
  fi
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

windows() {
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DBANKSMITH_WERROR=ON >/dev/null &&
    cmake --build build-win -j"$jobs" &&
    start_display &&
    export BANKSMITH_WINEPREFIX="$root/build-win/wineprefix" &&
    . scripts/wine-env.sh &&
    banksmith_wine_prefix &&
    ctest_all build-win --timeout 900
}

stage "native build and tests (g++)" native
stage "Windows build and tests (MinGW, Wine)" windows

for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  stage "$(basename "$extra" .sh)" bash "$extra"
done

if [ "${#failed[@]}" -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "All test stages passed."
