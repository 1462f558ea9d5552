# Sourced by the MAME checks: mame_dump CART DUMP LOG loads CART into MAME's
# GX4000 (Debian's mame, headless), which writes its cartridge memory to DUMP
# (dump_cart.lua) and its messages to LOG; gives MAME's exit status.
mame_dump() {
  local status=0
  CART_DUMP=$2 timeout -k 5 60 /usr/games/mame gx4000 -cart "$1" \
    -video none -sound none -nothrottle -skip_gameinfo -noreadconfig \
    -seconds_to_run 5 -autoboot_delay 0 -autoboot_script "$(dirname "${BASH_SOURCE[0]}")/dump_cart.lua" \
    >"$3" 2>&1 </dev/null || status=$?
  return $status
}
