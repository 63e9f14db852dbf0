#!/bin/bash
# Times the Python module's anemconv.read of a generated file against
# pandas.read_csv of its table (anemconv-cli --csv), and against the
# command line's conversion of the file to its .log and table, in pairs,
# and gives the medians of each and of the pairs' ratios; then two reads,
# and two anemconv.convert with its table, in two threads at once against
# one after the other, in pairs.
#
#   bench/python_read.sh [BUILD_DIR] [SIZE_MB] [PAIRS] [KIND] [TYPE]
#
# The file is a generated KIND file, zelnar (the default) or veltrane, of
# SIZE_MB (50) megabytes, read and converted as TYPE: unknown (the
# default, as anemconv.read(path) reads it), zelnar or veltrane.
set -euo pipefail
build=${1:-build}
size_mb=${2:-50}
pairs=${3:-9}
kind=${4:-zelnar}
type=${5:-unknown}
# In memory where the system has room for it, so that the disk's write-back
# of one run does not slow the next.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target anemconv-cli anemconv-gen anemconv_python > /dev/null
input=$work/run1.dat
"$build/anemconv-gen" "$kind" --size $((size_mb * 1000000)) --seed 1 "$input" > /dev/null
"$build/anemconv-cli" --quiet --csv --type "$type" "$input"
PYTHONPATH=$build/python /usr/bin/python3 "$(dirname "$0")/python_read.py" \
  "$build/anemconv-cli" "$input" "$work/run1.csv" "$type" "$pairs"
