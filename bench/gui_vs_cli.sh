#!/bin/bash
# Times a whole conversion of a generated Veltrane file in the window
# (offscreen, from the confirmed open dialog to the report box) side by side
# with the command line's run on the same file, best of three each.
#
#   bench/gui_vs_cli.sh [BUILD_DIR] [SIZE_MB]
set -euo pipefail
build=${1:-build}
size_mb=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/sample.dat"
cmake --build "$build" --target gui_convert_bench > /dev/null
"$build/anemconv-gen" veltrane --size $((size_mb * 1000000)) --seed 42 "$file" > /dev/null
cat "$file" > /dev/null  # both runs start from a warm page cache

smallest() { sort -g | head -n 1; }

cli_time=$(for _ in 1 2 3; do
  /usr/bin/time -f "%e" -o "$work/time.txt" "$build/anemconv-cli" --type veltrane "$file" > /dev/null
  cat "$work/time.txt"
done | smallest)
gui_time=$(for _ in 1 2 3; do
  QT_QPA_PLATFORM=offscreen timeout 600 "$build/bench/gui_convert_bench" "$file" veltrane 2> /dev/null | head -n 1 | cut -d' ' -f1
done | smallest)

awk -v c="$cli_time" -v g="$gui_time" -v s="$size_mb" 'BEGIN {
  printf "veltrane, %d MB file\n", s
  printf "command line:  %.2f s (whole run)\n", c
  printf "window:        %.2f s (confirmed dialog to report box)\n", g
  printf "window / command line: %.2f (target at most 1.5)\n", g / c
}'
