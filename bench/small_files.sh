#!/bin/bash
# A campaign of many small files converted in one call against `cat` of the
# same files, in pairs, one after the other: the median of each and of the
# pairs' ratios.
#
#   bench/small_files.sh [BUILD_DIR] [FILES] [SIZE_KB] [PAIRS]
#
# The FILES (1000 by default) of SIZE_KB (50) each are Veltrane and Zelnar
# files in turn, each converted to its .log as the default type "unknown"
# makes it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-build}
files=${2:-1000}
size_kb=${3:-50}
pairs=${4:-9}
# In memory where the system has room for it, so that the disk's write-back
# of one run does not slow the next.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target anemconv-cli anemconv-gen > /dev/null
mkdir "$work/in" "$work/out"
generate_batch "$build" "$work/in" "$files" $((size_kb * 1000))
cat "$work"/in/* > /dev/null  # every run starts from a warm page cache

: > "$work/pairs.txt"
for _ in $(seq "$pairs"); do
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f "%e" -o "$work/time.txt" "$build/anemconv-cli" --quiet --output-dir "$work/out" \
    "$work"/in/*
  cli=$(cat "$work/time.txt")
  /usr/bin/time -f "%e" -o "$work/time.txt" bash -c 'cat "$@" > /dev/null' _ "$work"/in/*
  echo "$cli $(cat "$work/time.txt")" >> "$work/pairs.txt"
done

cli_time=$(cut -d' ' -f1 "$work/pairs.txt" | median)
cat_time=$(cut -d' ' -f2 "$work/pairs.txt" | median)
ratio=$(awk '{ print $1 / $2 }' "$work/pairs.txt" | median)
echo "$files files of $size_kb KB, medians of $pairs pairs"
echo "anemconv-cli: $cli_time s"
echo "cat:          $cat_time s"
echo "anemconv-cli / cat: $ratio (median of the pairs)"
