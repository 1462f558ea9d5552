# Sourced: Wine for one Windows architecture, in a prefix of the project's
# own, made on first use, with a virtual desktop (no window manager needed,
# exit codes kept) and no crash debugger (a crashing program ends instead of
# hanging).
#
#   banksmith_wine_env win32|win64   sets WINEPREFIX, WINELOADER, banksmith_wine
#   banksmith_wine_prefix            makes the prefix if it is not ready
#   banksmith_pick_windows_arch      the build this machine can run, and why
#
# The two architectures need prefixes of their own: Wine refuses a prefix of
# the other kind. BANKSMITH_WINEPREFIX names it; by default it is in the
# user's cache folder.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

banksmith_wine_env() {
  banksmith_wine_arch=$1
  export WINEPREFIX="${BANKSMITH_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/banksmith/wineprefix-$1}"
  if [ "$1" = win64 ]; then
    # Debian's `wine` starts the 32-bit loader whenever wine32 is installed,
    # even for a 64-bit program, so the 64-bit loader is called by name.
    export WINELOADER=/usr/lib/wine/wine64
    banksmith_wine=/usr/lib/wine/wine64
  else
    unset WINELOADER
    banksmith_wine=wine
  fi
}

banksmith_wine_prefix() {
  [ -f "$WINEPREFIX/.banksmith-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.banksmith-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    WINEARCH=$banksmith_wine_arch timeout -k 5 120 "$banksmith_wine" wineboot -i >/dev/null 2>&1 || true
    local reg
    reg=$(mktemp --suffix=.reg)
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n' >"$reg"
    timeout -k 5 60 "$banksmith_wine" regedit /S "$reg" >/dev/null 2>&1
    rm -f "$reg"
    # Wine from Debian does not find the fonts of fonts-wine by itself; without
    # Tahoma and Marlett dialogs fall back to other fonts and caption buttons
    # show letters. The prefix's own font folder is always searched.
    cp /usr/share/wine/fonts/*.tt[fc] "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    timeout -k 5 30 wineserver -w || true
    touch "$WINEPREFIX/.banksmith-ready"
  ) 9>"$WINEPREFIX.lock"
}

# Sets banksmith_arch to the Windows build this machine can run, and
# banksmith_arch_reason to why: i686, the shipped build, where the kernel runs
# 32-bit programs and 32-bit Wine is installed; x86_64 elsewhere.
banksmith_pick_windows_arch() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  banksmith_arch=x86_64
  if ! bash "$here/kernel-runs-i386.sh"; then
    banksmith_arch_reason="this kernel runs no 32-bit program"
  elif [ ! -x /usr/lib/wine/wine ]; then
    banksmith_arch_reason="32-bit Wine (wine32:i386) is not installed"
  else
    banksmith_arch=i686
    banksmith_arch_reason="this kernel runs 32-bit programs"
  fi
}
