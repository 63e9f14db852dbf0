#!/bin/bash
# Times a whole conversion of a generated 100 MB file against
# `xxd FILE > /dev/null` on the same file, side by side, and reports the
# conversion's peak memory. The conversion is what the window runs: input
# view built, output lines built, ".log" saved.
#
#   bench/compare_xxd.sh [veltrane|zelnar] [BUILD_DIR] [SIZE_MB]
set -euo pipefail
type=${1:-veltrane}
build=${2:-build}
size_mb=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/sample.dat"
"$build/anemconv-gen" "$type" --size $((size_mb * 1000000)) --seed 42 "$file" > /dev/null
cat "$file" > /dev/null  # both runs start from a warm page cache

best() {  # best of five wall-clock times, and the peak memory in KiB
  local best_time="" peak=0
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > /dev/null
    read -r seconds kib < "$work/time.txt"
    if [ -z "$best_time" ] || awk "BEGIN{exit !($seconds < $best_time)}"; then best_time=$seconds; fi
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$best_time $peak"
}

read -r xxd_time _ < <(best sh -c "xxd '$file' > /dev/null")
read -r conv_time conv_kib < <(best "$build/anemconv-cli" --type "$type" "$file")
file_kib=$(( $(stat -c %s "$file") / 1024 ))
# A Zelnar conversion also loads the whole file as its configuration buffer.
memory_target=5
if [ "$type" = zelnar ]; then memory_target=6; fi
awk -v x="$xxd_time" -v c="$conv_time" -v m="$conv_kib" -v f="$file_kib" -v t="$type" -v g="$memory_target" 'BEGIN {
  printf "%s, %.0f MB file\n", t, f / 1024 * 1.048576
  printf "xxd:        %.2f s\n", x
  printf "conversion: %.2f s (%.2f of xxd; target at most 0.33)\n", c, c / x
  printf "peak memory: %.0f MiB (%.2f times the file; target below %d)\n", m / 1024, m / f, g
}'
