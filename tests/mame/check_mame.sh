#!/usr/bin/env bash
# Loads crafted CPR files into MAME's GX4000 (Debian's mame, headless) and
# checks each against the mame model: the cartridge memory MAME dumps begins
# with the banks the model fills, and holds zeros after them; a file the model
# says MAME refuses, MAME refuses.
#   check_mame.sh MODEL_BANKS_PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
model=$1
. "$here/run_mame.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work # MAME keeps its settings there

python3 "$here/make_cases.py" "$work/cases"
failed=0
for cpr in "$work"/cases/*.cpr; do
  name=$(basename "$cpr" .cpr)
  expected=$("$model" "$cpr" "$work/$name.model")
  status=0
  mame_dump "$cpr" "$work/$name.dump" "$work/$name.out" || status=$?
  verdict=ok
  case $expected in
    loads)
      if [ ! -f "$work/$name.dump" ]; then
        verdict="MAME wrote no dump (status $status)"
      else
        # MAME's memory is the file's length less 12, which can end inside
        # the model's last bank: that bank's rest is the model's zero fill.
        size=$(stat -c %s "$work/$name.model")
        dumped=$(stat -c %s "$work/$name.dump")
        if ! cmp -s -n "$((size < dumped ? size : dumped))" "$work/$name.model" "$work/$name.dump"; then
          verdict="the banks differ from the model's"
        elif tail -c +"$((size + 1))" "$work/$name.dump" | tr -d '\0' | grep -q .; then
          verdict="MAME holds more than the model's banks"
        elif tail -c +"$((dumped + 1))" "$work/$name.model" | tr -d '\0' | grep -q .; then
          verdict="the model holds more than MAME's memory"
        fi
      fi ;;
    refuses)
      if [ -f "$work/$name.dump" ]; then verdict="MAME loaded what the model refuses"; fi ;;
    *) verdict="the model says $expected; only loads and refusals are checked here" ;;
  esac
  echo "$name: model $expected, MAME status $status: $verdict"
  if [ "$verdict" != ok ]; then failed=1; sed 's/^/  | /' "$work/$name.out" | tail -5; fi
done
exit $failed
