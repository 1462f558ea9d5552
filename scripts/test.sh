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
  local start=$SECONDS
  echo "=== $name"
  if "$@"; then
    echo "=== $name: ok ($((SECONDS - start)) s)"
  else
    echo "=== $name: FAILED ($((SECONDS - start)) s)"; failed+=("$name")
  fi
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

wine_prefixes=()
cleanup() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A MinGW build with warnings as errors, its programs also checked by the
# native build's reader of Windows executables.
windows_build() { # folder toolchain [targets...]
  local dir=$1 toolchain=$2; shift 2
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" -DBANKSMITH_WERROR=ON \
    -DBANKSMITH_BINARIES_CHECK="$root/build/tests/app/windows_binaries_check" >/dev/null &&
    cmake --build "$dir" -j"$jobs" "${targets[@]}"
}

# A build's whole suite under Wine, in a prefix of the build's own. Only one
# test drives dialogs on the display, so the suite runs side by side.
windows_suite() { # folder
  start_display &&
    export BANKSMITH_WINEPREFIX="$root/$1/wineprefix" &&
    wine_prefixes+=("$BANKSMITH_WINEPREFIX") &&
    ctest_all "$1" --timeout 900 -j"$jobs"
}

# Both Windows builds are made on every machine. The x86-64 one runs its
# whole suite under 64-bit Wine. The i686 one, the programs Banksmith ships,
# runs its suite under 32-bit Wine where this machine can run it; elsewhere
# only its programs are built, and they are checked without running them:
# headers, imports and resources read by a native program.
windows() {
  local ok=0
  . scripts/wine-env.sh && banksmith_pick_windows_arch
  windows_build build-win64 mingw-x86_64 && windows_suite build-win64 || ok=1
  if [ "$banksmith_arch" = i686 ]; then
    windows_build build-win mingw-i686 && windows_suite build-win || ok=1
    echo "Windows tests ran for: x86-64 (64-bit Wine) and i686 (32-bit Wine)"
  else
    windows_build build-win mingw-i686 Banksmith banksmith-cli &&
      ctest_all build-win -R '^app_binaries_check$' || ok=1
    echo "Windows tests ran for: x86-64 (64-bit Wine); i686 built and checked without running it ($banksmith_arch_reason)"
  fi
  return $ok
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
