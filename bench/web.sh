#!/usr/bin/env bash
# Speed and memory of banksmith.mjs, the core in WebAssembly, in Node against
# the native banksmith-cli on the same bytes, and of banksmith.html in headless
# Chromium: frame gaps and memory while it converts (bench/web.mjs says what
# is measured).
#
#   bench/web.sh [--smoke] [--page] [CLI]
#
# Builds build-web and, unless CLI is given, a Release banksmith-cli in
# build-bench, as bench/run.sh does. BENCH_RUNS (5) sets the runs per figure.
# --smoke: 1 MiB, one run, for CI. --page: the page alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

flags=()
while [ "${1:-}" = "--smoke" ] || [ "${1:-}" = "--page" ]; do
  flags+=("$1")
  shift
done
cli=${1:-}

if [ ! -f "$root/build-web/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build-web" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" >/dev/null
fi
cmake --build "$root/build-web" -j"$(nproc)" >/dev/null
if [ -z "$cli" ]; then
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DBANKSMITH_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target banksmith-cli -j"$(nproc)" >/dev/null
  cli="$root/build-bench/cli/banksmith-cli"
fi

# The page's part drives the system's Chromium with the tests' playwright-core.
if [ ! -d "$root/tests/web/node_modules/playwright-core" ]; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund >/dev/null)
fi
node "$root/bench/web.mjs" "${flags[@]}" "$cli" "$root/build-web/web/banksmith.mjs" "$root/build-web/web/banksmith.html"
