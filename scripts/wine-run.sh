#!/usr/bin/env bash
# Runs a Windows program under the project's Wine prefix for its
# architecture, bounded in time. CMake uses it as the emulator for the
# cross-built tests.
#   scripts/wine-run.sh win32|win64 PROGRAM [ARGUMENTS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
banksmith_wine_env "$1"
shift
banksmith_wine_prefix
exec timeout -k 5 "${BANKSMITH_WINE_TIMEOUT:-600}" "$banksmith_wine" "$@"
