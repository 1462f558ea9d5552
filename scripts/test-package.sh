#!/usr/bin/env bash
# Makes the packages from the test builds and checks what they hold: the .deb
# from the native build, which lintian must pass with no error or warning, and
# whose man page must show every command; the Windows zip from the i686 build
# with the x86-64 build's programs in x64/, each program read back by the
# native checker of Windows executables.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
for dir in build build-win build-win64; do
  [ -f "$dir/CPackConfig.cmake" ] || { echo "no $dir: run the build stages first"; exit 1; }
done

rm -f build/*.deb build-win/*.zip
(cd build && cpack >/dev/null)
# The i686 build may hold its programs alone (where its tests cannot run):
# packing installs what is built and builds nothing more.
cmake -S . -B build-win -DBANKSMITH_X64_BUILD="$root/build-win64" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
(cd build-win && cpack >/dev/null)

expect() { # listing file pattern...
  local listing=$1; shift
  for pattern in "$@"; do
    grep -Eq "$pattern" "$listing" || { echo "missing $pattern in the package"; cat "$listing"; return 1; }
  done
}
dpkg-deb -c build/*.deb >build/deb-contents.txt
expect build/deb-contents.txt 'usr/bin/banksmith-cli$' 'man1/banksmith-cli\.1\.gz$' 'README\.md$' \
  'doc/banksmith-cli/copyright$' 'doc/banksmith-cli/changelog\.gz$' \
  'bash-completion/completions/banksmith-cli$' 'zsh/vendor-completions/_banksmith-cli$' \
  'fish/vendor_completions\.d/banksmith-cli\.fish$'
lintian --fail-on error,warning build/*.deb

deb_root=$(mktemp -d)
trap 'rm -rf "$deb_root"' EXIT
dpkg-deb -x build/*.deb "$deb_root"
# The README and the reference it links to travel together.
python3 tests/docs_check.py --links-only --root "$deb_root/usr/share/doc/banksmith-cli"
MANWIDTH=100 man -l "$deb_root/usr/share/man/man1/banksmith-cli.1.gz" 2>/dev/null |
  sed -n '/^COMMANDS/,/^OPTIONS/p' >build/man-commands.txt
for command in $(build/cli/banksmith-cli --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && /^  [^ ]/ {print $1}'); do
  grep -Eq "^       $command( |$)" build/man-commands.txt ||
    { echo "the man page's COMMANDS do not show $command"; exit 1; }
done

zip=$(echo build-win/banksmith-*-windows.zip)
unzip -l "$zip" >build-win/zip-contents.txt
top=$(basename "$zip" .zip)
expect build-win/zip-contents.txt " $top/Banksmith\.exe$" " $top/banksmith-cli\.exe$" \
  " $top/README\.md$" " $top/NOTICES\.txt$" " $top/x64/Banksmith\.exe$" " $top/x64/banksmith-cli\.exe$"
unpacked=$(mktemp -d)
trap 'rm -rf "$deb_root" "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
python3 tests/docs_check.py --links-only --root "$unpacked/$top"
for component in CLI11 zlib mingw-w64 winpthreads; do
  grep -q "$component" "$unpacked/$top/NOTICES.txt" || { echo "NOTICES.txt does not name $component"; exit 1; }
done
check=build/tests/app/windows_binaries_check
$check --gtest_brief=1 i686 "$unpacked/$top/Banksmith.exe" "$unpacked/$top/banksmith-cli.exe"
$check --gtest_brief=1 x86_64 "$unpacked/$top/x64/Banksmith.exe" "$unpacked/$top/x64/banksmith-cli.exe"
echo "packages: $(basename build/*.deb) $(basename "$zip")"
