#!/usr/bin/env bash
# Prints the path of a launcher for Debian 12's own Node.js (18), unpacked from
# Debian's packages into build-web/debian-node, for a machine whose `node` is
# newer: the web tests run under the Node.js a plain Debian 12 has.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-web/debian-node"
launcher="$dir/bin/node"
if [ ! -x "$launcher" ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # libnode108 loads these from /usr/share/nodejs; they hold only JavaScript.
  for p in node-acorn node-cjs-module-lexer node-undici; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$p" >&2
  done
  version=$(apt-cache madison nodejs | awk '$3 ~ /^18\./ { print $3; exit }')
  [ -n "$version" ] || { echo "debian-node: Debian's nodejs 18 is not in the package lists" >&2; exit 1; }
  rm -rf "$dir" && mkdir -p "$dir/debs" "$dir/bin"
  (cd "$dir/debs" && apt-get download "nodejs=$version" "libnode108=$version" >&2)
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/root"; done
  cat >"$launcher" <<LAUNCHER
#!/bin/sh
LD_LIBRARY_PATH="$dir/root/usr/lib/x86_64-linux-gnu" exec "$dir/root/usr/bin/node" "\$@"
LAUNCHER
  chmod +x "$launcher"
fi
echo "$launcher"
