#!/usr/bin/env bash
# A chip image that `banksmith-cli chip` writes, cut up again at each slot's
# offset: MAME's GX4000 loads each slot as a raw cartridge, and its cartridge
# memory holds the slot as written, beginning with the cartridge's banks (a
# CPR's as cpr2bin gives them).
#   check_chip.sh BANKSMITH_CLI
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "$1")
. "$here/run_mame.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work # MAME keeps its settings there
cd "$work"

python3 "$here/make_cases.py" cases
# Cartridges of 48 KiB (a CPR of three banks), 128 KiB and 256 KiB, each with
# bytes of its own.
cp cases/clean.cpr three.cpr
"$cli" cpr2bin three.cpr three.bin
python3 -c 'import sys
for name, size, seed in (("eight.bin", 131072, 3), ("sixteen.bin", 262144, 5)):
    open(name, "wb").write(bytes((i * seed + i // 251 + seed) & 0xFF for i in range(size)))'
"$cli" chip --slot 256K chip.bin three.cpr eight.bin sixteen.bin 2>chip.txt

failed=0
slot=0
for image in three.bin eight.bin sixteen.bin; do
  dd if=chip.bin of="slot$slot.bin" bs=256K skip="$slot" count=1 status=none
  status=0
  mame_dump "$work/slot$slot.bin" "$work/slot$slot.dump" "slot$slot.out" || status=$?
  verdict=ok
  if [ ! -f "slot$slot.dump" ]; then
    verdict="MAME wrote no dump (status $status)"
  elif ! cmp -s -n "$(stat -c %s "$image")" "$image" "slot$slot.dump"; then
    verdict="MAME's memory does not begin with the cartridge's banks"
  elif ! cmp -s "slot$slot.bin" "slot$slot.dump"; then
    verdict="MAME's memory is not the slot as written"
  fi
  echo "slot $slot ($image): $verdict"
  if [ "$verdict" != ok ]; then failed=1; tail -5 "slot$slot.out" | sed 's/^/  | /'; fi
  slot=$((slot + 1))
done
exit $failed
