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
source "$(dirname "$0")/common.sh"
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
generate_batch "$build" "$work/in" "$files" $((size_mb * 1000000))
cat "$work"/in/* > /dev/null  # every run starts from a warm page cache

# The processors' idle and total time so far, in the system's ticks.
ticks() { awk '/^cpu / { print $5 + $6, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }

# Runs the batch with --jobs $1 and prints "WALL CPU IDLE": seconds, the
# run's user and system seconds, and the share of the machine's processor
# time left idle meanwhile (on a shared machine, what other work left).
timed() {
  rm -f "$work"/out/*
  read -r idle_before total_before < <(ticks)
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
    "$build/anemconv-cli" --quiet --jobs "$1" --output-dir "$work/out" "$work"/in/*
  read -r idle_after total_after < <(ticks)
  awk -v i=$((idle_after - idle_before)) -v t=$((total_after - total_before)) \
    '{ print $1, $2 + $3, (t > 0 ? i / t : 0) }' "$work/time.txt"
}

timed 1 > /dev/null  # a warm-up, not counted
: > "$work/pairs.txt"
for _ in $(seq "$pairs"); do
  echo "$(timed 1) $(timed "$jobs")" >> "$work/pairs.txt"
done

one=$(cut -d' ' -f1 "$work/pairs.txt" | median)
one_cpu=$(cut -d' ' -f2 "$work/pairs.txt" | median)
one_idle=$(cut -d' ' -f3 "$work/pairs.txt" | median)
several=$(cut -d' ' -f4 "$work/pairs.txt" | median)
several_cpu=$(cut -d' ' -f5 "$work/pairs.txt" | median)
several_idle=$(cut -d' ' -f6 "$work/pairs.txt" | median)
ratio=$(awk '{ print $4 / $1 }' "$work/pairs.txt" | median)
awk -v o="$one" -v oc="$one_cpu" -v oi="$one_idle" -v s="$several" -v sc="$several_cpu" \
  -v si="$several_idle" -v r="$ratio" -v f="$files" -v m="$size_mb" -v j="$jobs" -v n="$pairs" \
  -v c="$(nproc)" 'BEGIN {
  printf "%d files of %d MB, medians of %d pairs, %d processors\n", f, m, n, c
  printf "--jobs 1:  %.2f s (processor time %.2f s; processors idle %.0f%%)\n", o, oc, oi * 100
  printf "--jobs %d:  %.2f s (processor time %.2f s; processors idle %.0f%%)\n", j, s, sc, si * 100
  printf "--jobs %d / --jobs 1: %.2f (median of the pairs; target at most 0.65 with 2)\n", j, r
}'
