#!/bin/bash
# Times the command line over a batch of generated files with --jobs 2
# against --jobs 1, in pairs, one after the other, and gives the median of
# each, of the pairs' ratios, and of the processor time each took.
#
#   bench/jobs.sh [BUILD_DIR] [FILES] [SIZE_MB] [PAIRS] [JOBS]
#
# The FILES (40 by default) of SIZE_MB (5) each are Veltrane and Zelnar files
# in turn, each converted to its .log as the default type "unknown" makes it; JOBS
# (2) is the --jobs timed against --jobs 1.
set -euo pipefail
build=${1:-build}
files=${2:-40}
size_mb=${3:-5}
pairs=${4:-9}
jobs=${5:-2}
# In memory where the system has room for it, so that the disk's write-back
# of one run does not slow the next.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target anemconv-cli anemconv-gen > /dev/null
mkdir "$work/in" "$work/out"
for n in $(seq "$files"); do
  if ((n % 2)); then
    "$build/anemconv-gen" veltrane --size $((size_mb * 1000000)) --seed "$n" "$work/in/v$n.dat"
  else
    "$build/anemconv-gen" zelnar --size $((size_mb * 1000000)) --seed "$n" "$work/in/z$n.bny"
  fi
done > /dev/null
cat "$work"/in/* > /dev/null  # every run starts from a warm page cache

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the batch with --jobs $1 and prints "WALL CPU" (user and system) in
# seconds.
timed() {
  rm -f "$work"/out/*
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
    "$build/anemconv-cli" --quiet --jobs "$1" --output-dir "$work/out" "$work"/in/*
  awk '{ print $1, $2 + $3 }' "$work/time.txt"
}

timed 1 > /dev/null  # a warm-up, not counted
: > "$work/pairs.txt"
for _ in $(seq "$pairs"); do
  echo "$(timed 1) $(timed "$jobs")" >> "$work/pairs.txt"
done

one=$(cut -d' ' -f1 "$work/pairs.txt" | median)
one_cpu=$(cut -d' ' -f2 "$work/pairs.txt" | median)
several=$(cut -d' ' -f3 "$work/pairs.txt" | median)
several_cpu=$(cut -d' ' -f4 "$work/pairs.txt" | median)
ratio=$(awk '{ print $3 / $1 }' "$work/pairs.txt" | median)
awk -v o="$one" -v oc="$one_cpu" -v s="$several" -v sc="$several_cpu" -v r="$ratio" -v f="$files" \
  -v m="$size_mb" -v j="$jobs" -v n="$pairs" -v c="$(nproc)" 'BEGIN {
  printf "%d files of %d MB, medians of %d pairs, %d processors\n", f, m, n, c
  printf "--jobs 1:  %.2f s (processor time %.2f s)\n", o, oc
  printf "--jobs %d:  %.2f s (processor time %.2f s)\n", j, s, sc
  printf "--jobs %d / --jobs 1: %.2f (median of the pairs; target at most 0.65 with 2)\n", j, r
}'
