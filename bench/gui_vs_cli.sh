#!/bin/bash
# Times a whole conversion of a generated file in the window (offscreen,
# from the confirmed open dialog to the report box) against the command
# line's run on the same file as the same type, in pairs, one after the
# other, and gives the median of each and of the pairs' ratios.
#
#   bench/gui_vs_cli.sh [BUILD_DIR] [SIZE_MB] [KIND] [TYPE] [PAIRS]
#
# KIND is the file generated, veltrane (the default) or zelnar; TYPE the
# type both convert it as, unknown, zelnar or veltrane (by default KIND).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-build}
size_mb=${2:-100}
kind=${3:-veltrane}
type=${4:-$kind}
pairs=${5:-7}
# In memory where the system has room for it, so that the disk's write-back
# of one run does not slow the next.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/sample.dat"
cmake --build "$build" --target gui_convert_bench anemconv-cli anemconv-gen > /dev/null
"$build/anemconv-gen" "$kind" --size $((size_mb * 1000000)) --seed 42 "$file" > /dev/null
cat "$file" > /dev/null  # every run starts from a warm page cache

: > "$work/pairs.txt"
for _ in $(seq "$pairs"); do
  /usr/bin/time -f "%e" -o "$work/time.txt" "$build/anemconv-cli" --type "$type" "$file" > /dev/null
  cli=$(cat "$work/time.txt")
  gui=$(QT_QPA_PLATFORM=offscreen timeout 600 "$build/bench/gui_convert_bench" "$file" "$type" \
    2> /dev/null | head -n 1 | cut -d' ' -f1)
  echo "$cli $gui" >> "$work/pairs.txt"
done

cli_time=$(cut -d' ' -f1 "$work/pairs.txt" | median)
gui_time=$(cut -d' ' -f2 "$work/pairs.txt" | median)
ratio=$(awk '{ print $2 / $1 }' "$work/pairs.txt" | median)
awk -v c="$cli_time" -v g="$gui_time" -v r="$ratio" -v s="$size_mb" -v k="$kind" -v t="$type" \
  -v n="$pairs" 'BEGIN {
  printf "%s file of %d MB as %s, medians of %d pairs\n", k, s, t, n
  printf "command line:  %.2f s (whole run)\n", c
  printf "window:        %.2f s (confirmed dialog to report box)\n", g
  printf "window / command line: %.2f (median of the pairs; target at most 1.2)\n", r
}'
