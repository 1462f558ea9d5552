#!/usr/bin/env bash
# Speed and memory of banksmith-cli, each figure beside what a user would
# otherwise run on the same file.
#
#   bench/run.sh [--smoke] [CLI]
#
# Converts a file of BENCH_MIB MiB (512) both ways and copies each input with
# cat, BENCH_RUNS times (5) in turn, and prints the median times and each
# conversion's ratio to the copy of its own input. cat copies inside the
# kernel (copy_file_range) where it can; a plain read and write copy with
# 256 KiB blocks (dd) is shown beside it, with its own ratio to cat. Times
# `info` on the CPR against sha1sum of it, the one hash a user would run
# otherwise; a cartridge of 512 KiB converted against cp of it, BENCH_SMALL_RUNS
# times (31), where starting the process is most of the time; and bin2cpr
# reading the BIN from a pipe, which it first copies to a temporary file (in
# the bench's folder). Then prints the peak memory of conversions of 1 MiB and
# of BENCH_MIB MiB, files and pipes; and last, unless BENCH_WEB=0, the web
# module against the CLI, cold and warm (bench/web.sh).
# Last, the three ratios that say whether the program keeps up with what a
# user would run otherwise, each the median of paired runs: info against
# sha1sum of the large CPR, bin2cpr against cp of the 512 KiB BIN, and the
# CPU time of `--version` against `cp --version`'s, STARTUP_RUNS (100) starts
# a round, BENCH_RUNS rounds.
# --smoke: 8 MiB, one run, 20 starts, no web module, for CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mib=${BENCH_MIB:-512}
runs=${BENCH_RUNS:-5}
small_runs=${BENCH_SMALL_RUNS:-31}
startup_runs=${STARTUP_RUNS:-100}
web=${BENCH_WEB:-1}
if [ "${1:-}" = "--smoke" ]; then
  mib=8
  runs=1
  small_runs=1
  startup_runs=20
  web=0
  shift
fi
cli=${1:-}
if [ -z "$cli" ]; then
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DBANKSMITH_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target banksmith-cli -j"$(nproc)" >/dev/null
  cli="$root/build-bench/cli/banksmith-cli"
fi

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/banksmith-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Written in large pieces, as a conversion writes its output, so that the
# files' layout on disk does not favour one side.
dd if=/dev/urandom of="$work/in.bin" bs=1M count="$mib" iflag=fullblock status=none
dd if=/dev/urandom of="$work/small.bin" bs=1M count=1 iflag=fullblock status=none
"$cli" bin2cpr "$work/in.bin" "$work/in.cpr"
"$cli" bin2cpr "$work/small.bin" "$work/small.cpr"
dd if=/dev/urandom of="$work/cart.bin" bs=512K count=1 iflag=fullblock status=none
"$cli" bin2cpr "$work/cart.bin" "$work/cart.cpr"

# Microseconds taken by one command. Each output is removed first, so that no
# run pays for cutting the last one's file, and written back to disk, so that
# no run is held up by the last one's dirty pages.
seconds() {
  rm -f "$work/out"
  sync
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_copy() { sh -c 'cat "$1" >"$2"' sh "$1" "$2"; }
piped_bin2cpr() { cat "$1" | TMPDIR="$work" "$cli" bin2cpr - "$2"; }
dd_copy() { dd if="$1" of="$2" bs=256K status=none; }
# info exits 1 when the file has warnings, as a CPR of more than 32 chunks has.
info() { "$cli" info "$1" >/dev/null || [ $? -eq 1 ]; }
sha1() { sha1sum "$1" >/dev/null; }

declare -A times
for _ in $(seq "$runs"); do
  for input in in.bin in.cpr; do
    times[cat $input]+="$(seconds cat_copy "$work/$input" "$work/out") "
    times[dd $input]+="$(seconds dd_copy "$work/$input" "$work/out") "
  done
  times[bin2cpr]+="$(seconds "$cli" bin2cpr "$work/in.bin" "$work/out") "
  times[cpr2bin]+="$(seconds "$cli" cpr2bin "$work/in.cpr" "$work/out") "
  times[piped]+="$(seconds piped_bin2cpr "$work/in.bin" "$work/out") "
  times[info]+="$(seconds info "$work/in.cpr") "
  times[sha1sum]+="$(seconds sha1 "$work/in.cpr") "
done
for _ in $(seq "$small_runs"); do
  times[cp cart.bin]+="$(seconds cp "$work/cart.bin" "$work/out") "
  times[small bin2cpr]+="$(seconds "$cli" bin2cpr "$work/cart.bin" "$work/out") "
  times[cp cart.cpr]+="$(seconds cp "$work/cart.cpr" "$work/out") "
  times[small cpr2bin]+="$(seconds "$cli" cpr2bin "$work/cart.cpr" "$work/out") "
done
med() { printf '%s\n' ${times[$1]} | median; }
# The median of the ratios of two figures' runs, taken pair by pair (the
# runs of each pair were taken one after the other).
paired() {
  paste <(printf '%s\n' ${times[$1]}) <(printf '%s\n' ${times[$2]}) |
    awk '{ print $1 / $2 }' | median
}

# Microseconds of CPU time (user and system) that STARTUP_RUNS starts of a
# command took, as getrusage counts its children: a start is shorter than
# the clock's steps of most tools.
startup_cpu() {
  (
    for ((i = 0; i < startup_runs; i++)); do "$@" >/dev/null; done
    times
  ) | awk 'END {
    for (f = 1; f <= 2; f++) { split($f, t, /[ms]/); cpu += t[1] * 60 + t[2] }
    printf "%d\n", cpu * 1e6
  }'
}
for _ in $(seq "$runs"); do
  times[startup]+="$(startup_cpu "$cli" --version) "
  times[startup cp]+="$(startup_cpu cp --version) "
done

echo "throughput: $mib MiB, median of $runs runs"
for direction in bin2cpr cpr2bin; do
  if [ "$direction" = bin2cpr ]; then input=in.bin; else input=in.cpr; fi
  awk -v name="$direction" -v t="$(med "$direction")" -v cat="$(med "cat $input")" \
    -v dd="$(med "dd $input")" 'BEGIN {
    printf "  %s  %.3f s   cat copy %.3f s: ratio %.2f   read/write copy %.3f s: ratio %.2f\n",
      name, t / 1e6, cat / 1e6, t / cat, dd / 1e6, t / dd
  }'
done
awk -v t="$(med info)" -v sha="$(med sha1sum)" 'BEGIN {
  printf "  info of the CPR  %.3f s   sha1sum of it %.3f s: ratio %.2f\n", t / 1e6, sha / 1e6, t / sha
}'
for direction in bin2cpr cpr2bin; do
  if [ "$direction" = bin2cpr ]; then input=cart.bin; else input=cart.cpr; fi
  awk -v name="$direction" -v t="$(med "small $direction")" -v cp="$(med "cp $input")" \
    -v n="$small_runs" 'BEGIN {
    printf "  %s 512 KiB  %.2f ms   cp %.2f ms: ratio %.2f (median of %d)\n",
      name, t / 1e3, cp / 1e3, t / cp, n
  }'
done
awk -v t="$(med piped)" -v file="$(med bin2cpr)" 'BEGIN {
  printf "  bin2cpr from a pipe, copied first  %.3f s: ratio %.2f to bin2cpr from the file\n",
    t / 1e6, t / file
}'
# What a program that reads into its own memory and writes from it pays over
# the in-kernel copy, before it does any work of its own.
awk -v cat="$(med "cat in.bin")" -v dd="$(med "dd in.bin")" 'BEGIN {
  printf "  read/write copy itself: ratio %.2f to the cat copy\n", dd / cat
}'

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "peak memory (maximum resident set)"
for direction in bin2cpr cpr2bin; do
  if [ "$direction" = bin2cpr ]; then small=small.bin large=in.bin; else small=small.cpr large=in.cpr; fi
  s=$(peak_kib "$cli" "$direction" "$work/$small" "$work/out")
  l=$(peak_kib "$cli" "$direction" "$work/$large" "$work/out")
  printf '  %s  1 MiB: %6d KiB   %d MiB: %6d KiB   growth: %d KiB\n' "$direction" "$s" "$mib" "$l" $((l - s))
done
# The same with standard input and output as pipes; bin2cpr copies its input
# to a temporary file first.
for direction in bin2cpr cpr2bin; do
  if [ "$direction" = bin2cpr ]; then small=small.bin large=in.bin; else small=small.cpr large=in.cpr; fi
  s=$(TMPDIR="$work" peak_kib "$cli" "$direction" - - < <(cat "$work/$small"))
  l=$(TMPDIR="$work" peak_kib "$cli" "$direction" - - < <(cat "$work/$large"))
  printf '  %s - -  1 MiB: %6d KiB   %d MiB: %6d KiB   growth: %d KiB\n' "$direction" "$s" "$mib" "$l" $((l - s))
done

# The three ratios a slip would show in first; the goals are in bench/README.md.
echo "ratios (median of paired runs)"
awk -v r="$(paired info sha1sum)" -v mib="$mib" -v n="$runs" 'BEGIN {
  printf "  info / sha1sum, %d MiB CPR: %.2f (%d pairs; goal 1.00 or less at 512 MiB)\n", mib, r, n
}'
awk -v r="$(paired "small bin2cpr" "cp cart.bin")" -v n="$small_runs" 'BEGIN {
  printf "  bin2cpr / cp, 512 KiB: %.2f (%d pairs; goal 1.50 or less)\n", r, n
}'
awk -v r="$(paired startup "startup cp")" -v t="$(med startup)" -v cp="$(med "startup cp")" \
  -v s="$startup_runs" -v n="$runs" 'BEGIN {
  printf "  start-up CPU, --version / cp --version: %.2f (%.2f ms against %.2f ms; %d starts, %d pairs; goal 2.00 or less)\n",
    r, t / s / 1e3, cp / s / 1e3, s, n
}'

if [ "$web" = 1 ]; then
  echo "web module (bench/web.sh)"
  BENCH_RUNS=$runs "$root/bench/web.sh" "$cli" | sed 's/^/  /'
fi
