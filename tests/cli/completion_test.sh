#!/usr/bin/env bash
# The completion scripts as the shells run them: bash's on a table of partial
# command lines, fish's through its own `complete -C`, zsh's parsed by zsh;
# and every command that --help lists is offered.
#   completion_test.sh PATH/TO/banksmith-cli
set -uo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder
touch cart.cpr cart.bin
"$cli" completion bash >script.bash && "$cli" completion fish >script.fish &&
  "$cli" completion zsh >script.zsh || { echo "completion failed"; exit 1; }

# Lines to one sorted line of words.
joined() { sort | paste -sd ' ' -; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The words bash offers for a line split as bash splits it (at '=' too); the
# last word is the one being completed. compopt complains outside a real
# completion, hence stderr is dropped.
bash_offers() {
  bash -c 'source ./script.bash
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _banksmith_cli 2>/dev/null
    [ ${#COMPREPLY[@]} -gt 0 ] && printf "%s\n" "${COMPREPLY[@]}"' _ banksmith-cli "$@" | joined
}

# expected offers | the line after the program's name
cases=(
  "trim|tr"
  "card chip completion cpr2bin|c"
  "00 ff repeat|chip --fill "
  "etomuc f1ac0 none|chip --board "
  "128K 256K 512K|info --slot "
  "--by-id --by-order|chip --by-"
  "--fill --format|build --f"
  "extended legacy standard|build --format "
  "legacy|fix --format = le"
  "folder|bin2cpr -o "
  "cart.bin cart.cpr|info cart."
  "cart.bin|build 0 = cart.b"
  "|trim --banks "
  "mame|diff --reader ma"
  "bash fish zsh|completion "
  "--in-place|trim --in"
)
for case in "${cases[@]}"; do
  expected=${case%%|*}
  line=${case#*|}
  read -ra words <<<"$line"
  [[ $line == *" " ]] && words+=("")
  got=$(bash_offers "${words[@]}")
  [ "$got" = "$expected" ] || fail "bash: '$line' offers '$got', not '$expected'"
done

# Every command of --help is offered where a command is expected.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && /^  [^ ]/ {print $1}' | joined)
[ -n "$commands" ] || fail "--help lists no commands"
offered=$(bash_offers "" | tr ' ' '\n' | grep -v '^-' | joined)
[ "$offered" = "$commands" ] || fail "bash offers commands '$offered', --help lists '$commands'"

fish_offers() {
  fish -c 'source ./script.fish; complete -C $argv[1]' "banksmith-cli $1" | cut -f1 | joined
}
fish_cases=(
  "trim|tr"
  "extended legacy standard|build --format "
  "--banks|trim --ba"
  "bash fish zsh|completion "
)
for case in "${fish_cases[@]}"; do
  expected=${case%%|*}
  line=${case#*|}
  got=$(fish_offers "$line")
  [ "$got" = "$expected" ] || fail "fish: '$line' offers '$got', not '$expected'"
done

zsh -n script.zsh || fail "zsh cannot parse its script"

[ "$failures" -eq 0 ] && echo "completions: all cases pass"
exit $((failures > 0))
