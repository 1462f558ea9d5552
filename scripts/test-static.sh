#!/usr/bin/env bash
# Static analysis: clang-tidy (checks in .clang-tidy) on every source of
# core/, inspect/, cli/ and app/, the Windows program and the command line's
# Windows code as the MinGW build compiles them, and web/ as Emscripten
# compiles it; cppcheck on the same folders; clang-format on every C++ file
# of the tree. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBANKSMITH_TESTS=OFF >/dev/null
cmake -S . -B build-tidy-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBANKSMITH_TESTS=OFF >/dev/null

# clang reads the MinGW compile commands as a cross compiler would: the target
# and the C++ library's folders that the MinGW driver knows by itself.
mingw_args=(--extra-arg=--target=i686-w64-mingw32)
while read -r dir; do
  mingw_args+=("--extra-arg=-isystem$dir")
done < <(echo | i686-w64-mingw32-g++-posix -x c++ -E -v - 2>&1 |
  sed -n '/#include <...> search starts here:/,/End of search list/p' | grep '^ /' | sed 's/^ //')

status=0
# Every C++ file stands as the project's .clang-format lays it out.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1

# digests_bcrypt.cpp and xml_xmllite.cpp are the Windows build's digests
# and XML parser: they are read with the MinGW commands below.
windows_only='^inspect/windows/'
printf '%s\n' core/*.cpp inspect/*/*.cpp cli/*.cpp |
  grep -Ev "$windows_only" |
  xargs -P "$jobs" -n 1 clang-tidy -p build-tidy --quiet 2>/dev/null || status=1
# Of cli/, only the files with Windows code of their own are read again this way.
{ find app -name '*.cpp' -print0; grep -lZ _WIN32 cli/*.cpp; printf '%s\0' inspect/windows/digests_bcrypt.cpp inspect/windows/xml_xmllite.cpp; } |
  xargs -0 -P "$jobs" -n 1 clang-tidy -p build-tidy-win --quiet "${mingw_args[@]}" 2>/dev/null || status=1

# Emscripten's compiler is clang for the wasm32 target, with its own system
# root and a folder of compatibility headers that emcc adds by itself.
cmake -S . -B build-tidy-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
sysroot=$(em-config CACHE)/sysroot
clang-tidy -p build-tidy-web --quiet --extra-arg=--target=wasm32-unknown-emscripten \
  "--extra-arg=--sysroot=$sysroot" "--extra-arg=-isystem$sysroot/include/compat" \
  web/*.cpp 2>/dev/null || status=1

cppcheck --quiet --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --std=c++17 -I . core inspect cli web || status=1
cppcheck --quiet --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --std=c++17 -D_WIN32 -DWIN32 -I . app || status=1
cppcheck --quiet --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --std=c++17 -D_WIN32 -DWIN32 -I . cli || status=1
exit $status
