#!/usr/bin/env bash
# Runs every libFuzzer target, all at once, for FUZZ_SECONDS (60) from the
# seed corpus; a crash, a sanitizer report or a broken format rule fails the
# run.
#   FUZZ_SECONDS=3600 scripts/test-fuzz.sh     # a long run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DBANKSMITH_FUZZ=ON -DBANKSMITH_TESTS=OFF \
  -DBANKSMITH_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target cpr_to_bin_fuzzer bin_to_cpr_fuzzer reader_models_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
targets=(cpr_to_bin bin_to_cpr reader_models)
# The targets fuzz side by side, each from its seeds; new inputs go to a
# scratch folder and the checked-in seeds stay as they are.
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  echo "fuzzing $target for $seconds s"
  (cd "$work" && exec "$root/build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
    -max_len=200000 -print_final_stats=1 "$work/$target" "$root/fuzz/corpus/$target" \
    2>"$work/$target.log") &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target:"; grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$work/$target.log" || true
  else
    echo "$target failed:"; tail -n 40 "$work/$target.log"; status=1
  fi
done
exit $status
