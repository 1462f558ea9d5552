# Sourced: a Wine prefix of the project's own, made on first use, with a
# virtual desktop (no window manager needed, exit codes kept) and no crash
# debugger (a crashing program ends instead of hanging).
: "${BANKSMITH_WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/banksmith/wineprefix}"
export WINEPREFIX="$BANKSMITH_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

banksmith_wine_prefix() {
  [ -f "$WINEPREFIX/.banksmith-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.banksmith-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    WINEARCH=win32 timeout -k 5 120 wineboot -i >/dev/null 2>&1 || true
    local reg
    reg=$(mktemp --suffix=.reg)
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n' >"$reg"
    timeout -k 5 60 wine regedit /S "$reg" >/dev/null 2>&1
    rm -f "$reg"
    # Wine from Debian does not find the fonts of fonts-wine by itself; without
    # Tahoma and Marlett dialogs fall back to other fonts and caption buttons
    # show letters. The prefix's own font folder is always searched.
    cp /usr/share/wine/fonts/*.tt[fc] "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    timeout -k 5 30 wineserver -w || true
    touch "$WINEPREFIX/.banksmith-ready"
  ) 9>"$WINEPREFIX.lock"
}
