#!/usr/bin/env bash
# Installs what building and testing Banksmith needs on Debian 12; installs only
# what is missing and is safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libcli11-dev
  clang clang-tidy cppcheck libclang-rt-14-dev
  g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb x11-utils fonts-wine
  imagemagick icoutils python3 python3-pefile time file unzip
  mame emscripten chromium nodejs
)
# NodeSource's nodejs brings npm; Debian's has it as a package of its own.
if ! command -v npm >/dev/null; then packages+=(npm); fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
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
