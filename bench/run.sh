#!/usr/bin/env bash
# Throughput and memory of the conversions, through banksmith-cli.
#
#   bench/run.sh [--smoke] [CLI]
#
# Converts a file of BENCH_MIB MiB (512) both ways and copies the same bytes
# with cat, BENCH_RUNS times (5) in turn, and prints the median times and each
# conversion's ratio to the copy. Then prints the peak memory of conversions
# of 1 MiB and of BENCH_MIB MiB. --smoke: 8 MiB, one run, for CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mib=${BENCH_MIB:-512}
runs=${BENCH_RUNS:-5}
if [ "${1:-}" = "--smoke" ]; then
  mib=8
  runs=1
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
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/in.bin"
head -c $((1024 * 1024)) /dev/urandom >"$work/small.bin"
"$cli" bin2cpr "$work/in.bin" "$work/in.cpr"
"$cli" bin2cpr "$work/small.bin" "$work/small.cpr"

# Seconds taken by one command, each output removed first so that no run
# pays for cutting the last one's file.
seconds() {
  rm -f "$work/out"
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

copy_times=() b2c_times=() c2b_times=()
for _ in $(seq "$runs"); do
  copy_times+=("$(seconds sh -c 'cat "$1" >"$2"' sh "$work/in.bin" "$work/out")")
  b2c_times+=("$(seconds "$cli" bin2cpr "$work/in.bin" "$work/out")")
  c2b_times+=("$(seconds "$cli" cpr2bin "$work/in.cpr" "$work/out")")
done
copy=$(printf '%s\n' "${copy_times[@]}" | median)
b2c=$(printf '%s\n' "${b2c_times[@]}" | median)
c2b=$(printf '%s\n' "${c2b_times[@]}" | median)

echo "throughput: $mib MiB, median of $runs runs"
awk -v copy="$copy" -v b2c="$b2c" -v c2b="$c2b" 'BEGIN {
  printf "  cat copy       %8.3f s\n", copy / 1e6
  printf "  bin2cpr        %8.3f s   ratio to copy %.2f\n", b2c / 1e6, b2c / copy
  printf "  cpr2bin        %8.3f s   ratio to copy %.2f\n", c2b / 1e6, c2b / copy
}'

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "peak memory (maximum resident set)"
for direction in bin2cpr cpr2bin; do
  if [ "$direction" = bin2cpr ]; then small=small.bin large=in.bin; else small=small.cpr large=in.cpr; fi
  s=$(peak_kib "$cli" "$direction" "$work/$small" "$work/out")
  l=$(peak_kib "$cli" "$direction" "$work/$large" "$work/out")
  printf '  %s  1 MiB: %6d KiB   %d MiB: %6d KiB   growth: %d KiB\n' "$direction" "$s" "$mib" "$l" $((l - s))
done
