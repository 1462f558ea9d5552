#!/usr/bin/env bash
# The web build: banksmith.mjs and banksmith.html built by Emscripten in
# build-web; the module tested in Node against the native banksmith-cli, the
# page in the system's headless Chromium; the web benchmark's smoke run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DBANKSMITH_WERROR=ON >/dev/null
cmake --build build-web -j"$jobs"

# The reference is the native build's banksmith-cli (the native stage's, or
# built here when that stage has not run).
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DBANKSMITH_WERROR=ON >/dev/null
fi
cmake --build build --target banksmith-cli -j"$jobs"

# playwright-core drives the system's Chromium; it downloads no browser.
(cd tests/web && npm ci --no-audit --no-fund)
node --test tests/web/module.test.mjs tests/web/page.test.mjs

# A plain Debian 12 has Node.js 18: where `node` is another, the tests run
# under Debian's too, so that nothing comes to need a newer one unseen.
case "$(node --version)" in
  v18.*) ;;
  *) debian_node=$(bash scripts/debian-node.sh)
     echo "the web tests again under Debian's Node.js $("$debian_node" --version)"
     PATH="$(dirname "$debian_node"):$PATH" node --test tests/web/module.test.mjs tests/web/page.test.mjs ;;
esac

bench/web.sh --smoke build/cli/banksmith-cli
