#!/usr/bin/env bash
# Makes the packages from the test builds and checks what they hold.
set -euo pipefail
cd "$(dirname "$0")/.."
for dir in build build-win; do
  [ -f "$dir/CPackConfig.cmake" ] || { echo "no $dir: run the build stages first"; exit 1; }
done

rm -f build/*.deb build-win/*.zip
(cd build && cpack >/dev/null)
(cd build-win && cpack >/dev/null)

expect() { # listing file pattern...
  local listing=$1; shift
  for pattern in "$@"; do
    grep -Eq "$pattern" "$listing" || { echo "missing $pattern in the package"; cat "$listing"; return 1; }
  done
}
dpkg-deb -c build/*.deb >build/deb-contents.txt
expect build/deb-contents.txt 'usr/bin/banksmith-cli$' 'man1/banksmith-cli\.1' 'README\.md'
unzip -l build-win/*.zip >build-win/zip-contents.txt
expect build-win/zip-contents.txt 'banksmith-cli\.exe' 'Banksmith\.exe' 'README\.md'
echo "packages: $(basename build/*.deb) $(basename build-win/*.zip)"
