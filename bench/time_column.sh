#!/bin/bash
# Times the table with its time column (--csv --rate 20 --start TIME)
# against the table without it (--csv) on a generated file of each kind,
# in pairs, one after the other in alternating order: the medians of each
# and of the pairs' ratios (target: at most 1.10). With --callgrind, also
# counts the instructions of both on a smaller file under callgrind, which
# a shared machine's load does not change.
#
#   bench/time_column.sh [BUILD_DIR] [SIZE_MB] [PAIRS] [--callgrind]
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-build}
size_mb=${2:-100}
pairs=${3:-9}
callgrind=${4:-}
# In memory where the system has room for it, so that the disk's write-back
# of one run does not slow the next.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target anemconv-cli anemconv-gen > /dev/null
time_options=(--rate 20 --start 2026-06-01T00:00:00Z)

seconds() {  # the wall-clock seconds of a run of the command line
  /usr/bin/time -f "%e" -o "$work/time.txt" "$build/anemconv-cli" --quiet --csv "$@" > /dev/null
  cat "$work/time.txt"
}

for kind in veltrane zelnar; do
  file="$work/sample.dat"
  "$build/anemconv-gen" "$kind" --size $((size_mb * 1000000)) --seed 42 "$file" > /dev/null
  cat "$file" > /dev/null  # every run starts from a warm page cache
  : > "$work/pairs.txt"
  for pair in $(seq "$pairs"); do
    if [ $((pair % 2)) -eq 1 ]; then
      plain=$(seconds --type "$kind" "$file")
      timed=$(seconds --type "$kind" "${time_options[@]}" "$file")
    else
      timed=$(seconds --type "$kind" "${time_options[@]}" "$file")
      plain=$(seconds --type "$kind" "$file")
    fi
    echo "$plain $timed" >> "$work/pairs.txt"
  done
  plain_time=$(cut -d' ' -f1 "$work/pairs.txt" | median)
  timed_time=$(cut -d' ' -f2 "$work/pairs.txt" | median)
  ratio=$(awk '{ print $2 / $1 }' "$work/pairs.txt" | median)
  awk -v p="$plain_time" -v t="$timed_time" -v r="$ratio" -v s="$size_mb" -v k="$kind" \
    -v n="$pairs" 'BEGIN {
    printf "%s file of %d MB, medians of %d pairs\n", k, s, n
    printf "  --csv:                 %.2f s\n", p
    printf "  --csv with the time:   %.2f s\n", t
    printf "  with / without: %.3f (median of the pairs; target at most 1.10)\n", r
  }'

  if [ "$callgrind" = "--callgrind" ]; then
    "$build/anemconv-gen" "$kind" --size 10000000 --seed 42 "$file" > /dev/null
    count() {
      valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$build/anemconv-cli" --quiet --csv --type "$kind" "$@" "$file" > /dev/null 2>&1
      callgrind_annotate "$work/callgrind.out" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
    }
    plain_count=$(count)
    timed_count=$(count "${time_options[@]}")
    awk -v p="$plain_count" -v t="$timed_count" -v k="$kind" 'BEGIN {
      printf "  %s file of 10 MB under callgrind: %.0f and %.0f instructions, %.3f\n", k, p, t, t / p
    }'
  fi
done
