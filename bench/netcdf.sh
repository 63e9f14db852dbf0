#!/bin/bash
# The netCDF output against the table: a generated file of each kind
# converted with --netcdf alone and with --csv alone (each with its .log),
# in pairs, one after the other. Gives for each kind the median of each
# one's wall time, processor time and peak memory, of the pairs' ratios of
# wall time, and the sizes of the .nc and the .csv.
#
#   bench/netcdf.sh [BUILD_DIR] [SIZE_MB] [PAIRS]
#
# SIZE_MB (100) is the size of each input, PAIRS (5) the pairs timed after
# one that is not counted.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-build}
size_mb=${2:-100}
pairs=${3:-5}
# In memory where the system has room for it, so that the disk's write-back
# of one run does not slow the next.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target anemconv-cli anemconv-gen > /dev/null
"$build/anemconv-gen" veltrane --size $((size_mb * 1000000)) --seed 42 --kinds 15 \
  "$work/veltrane.dat" > /dev/null
"$build/anemconv-gen" zelnar --size $((size_mb * 1000000)) --seed 42 "$work/zelnar.bny" > /dev/null
mkdir "$work/netcdf" "$work/csv"

# Converts $2 with the option $1 into its own folder; prints "WALL CPU PEAK_MIB".
timed() {
  local folder=$work/${1#--}
  rm -f "$folder"/*
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" \
    "$build/anemconv-cli" --quiet "$1" --output-dir "$folder" "$2"
  awk '{ print $1, $2 + $3, $4 / 1024 }' "$work/time.txt"
}

for input in "$work/veltrane.dat" "$work/zelnar.bny"; do
  cat "$input" > /dev/null  # every run starts from a warm page cache
  timed --netcdf "$input" > /dev/null
  timed --csv "$input" > /dev/null
  : > "$work/pairs.txt"
  for _ in $(seq "$pairs"); do
    echo "$(timed --netcdf "$input") $(timed --csv "$input")" >> "$work/pairs.txt"
  done
  column() { cut -d' ' -f"$1" "$work/pairs.txt" | median; }
  ratio=$(awk '{ print $1 / $4 }' "$work/pairs.txt" | median)
  base=$(basename "${input%.*}")
  nc_bytes=$(stat -c %s "$work/netcdf/$base.nc")
  csv_bytes=$(stat -c %s "$work/csv/$base.csv")
  printf '%s, %d MB, medians of %d pairs:\n' "$base" "$size_mb" "$pairs"
  printf '  --netcdf  %6.2f s wall  %6.2f s cpu  %5.0f MiB peak  .nc  %5d MB\n' \
    "$(column 1)" "$(column 2)" "$(column 3)" $((nc_bytes / 1000000))
  printf '  --csv     %6.2f s wall  %6.2f s cpu  %5.0f MiB peak  .csv %5d MB\n' \
    "$(column 4)" "$(column 5)" "$(column 6)" $((csv_bytes / 1000000))
  printf '  --netcdf / --csv: wall %.2f (median of the pairs), size %.2f\n' "$ratio" \
    "$(awk -v n="$nc_bytes" -v c="$csv_bytes" 'BEGIN { print n / c }')"
done
