#!/bin/bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a while on a seed corpus
# made by the generator and the examples.
#
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default: 20 s, all targets)
#
# Findings are written to build-fuzz/findings/; the run fails on the first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true

# -O1 with line tables, as libFuzzer's own examples build.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=4 \
  -DANEMCONV_FUZZ=ON -DBUILD_TESTING=OFF -DANEMCONV_GUI=OFF -DANEMCONV_BENCH=OFF > /dev/null
cmake --build build-fuzz
# The seed corpus comes from the generator of the Release build where there
# is one (tools/test.sh made it), else from a build of its own.
gen=build/anemconv-gen
if [ ! -x "$gen" ]; then
  cmake -S . -B build-fuzz-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DANEMCONV_GUI=OFF -DANEMCONV_BENCH=OFF > /dev/null
  cmake --build build-fuzz-tools --target anemconv-gen
  gen=build-fuzz-tools/anemconv-gen
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(cd build-fuzz/fuzz && ls *_fuzz))
fi

corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/findings
for seed in 1 2 3 4 5 6; do
  "$gen" veltrane --size $((seed * 211)) --seed "$seed" "$corpus/veltrane-$seed.dat" > /dev/null
  if "$gen" zelnar --help > /dev/null 2>&1 || "$gen" zelnar --size 10 --seed 1 /dev/null > /dev/null 2>&1; then
    "$gen" zelnar --size $((seed * 211)) --seed "$seed" "$corpus/zelnar-$seed.bny" > /dev/null
  fi
done
cp examples/* "$corpus/" 2>/dev/null || true

for target in "${targets[@]}"; do
  echo "== $target: $seconds s"
  mkdir -p "build-fuzz/corpus-$target"
  ASAN_OPTIONS=detect_leaks=1 "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" "build-fuzz/corpus-$target" "$corpus" 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|property failed|SUMMARY)' || true
  if ls build-fuzz/findings/"$target"-* > /dev/null 2>&1; then
    echo "$target: finding(s) in build-fuzz/findings/" >&2
    exit 1
  fi
done
