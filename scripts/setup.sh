#!/usr/bin/env bash
# Installs what building and testing Banksmith needs on Debian 12; installs only
# what is missing and is safe to run again.
#
# Both Windows builds are cross-built everywhere (MinGW-w64 i686 and x86-64),
# and 64-bit Wine runs the x86-64 one. 32-bit Wine is installed only where the
# kernel runs 32-bit programs: elsewhere its loader cannot start, and Debian's
# `wine` would pick it even for 64-bit programs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libdeflate-dev nettle-dev libexpat1-dev libz-mingw-w64-dev
  clang clang-tidy clang-format cppcheck libclang-rt-14-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xvfb x11-utils fonts-wine
  imagemagick icoutils python3 python3-pefile time file unzip zsh fish lintian
  mame emscripten chromium nodejs
)
# NodeSource's nodejs brings npm; Debian's has it as a package of its own.
if ! command -v npm >/dev/null; then packages+=(npm); fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if bash "$here/kernel-runs-i386.sh"; then
  packages+=(wine32:i386)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    need_update=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ] || [ -n "${need_update:-}" ]; then
  $sudo apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
