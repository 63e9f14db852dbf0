#!/bin/bash
# Times a whole conversion of a generated 100 MB file against
# `xxd FILE > /dev/null` on the same file, side by side, and reports the
# conversion's peak memory and, as a floor, the time of writing its .log
# alone. The conversion is what the window runs: input view built, output
# lines built, ".log" saved. Then the same with the table (`--csv`), in
# rounds with xxd and with writing the .log's and the table's bytes around
# the system's cache: the median of the rounds' ratios of wall and CPU time.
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
# The floor of the conversion's own writing: its .log copied to a new file
# through the system's cache, and around it.
log="$work/sample.log"
read -r cached_time _ < <(best sh -c "dd if='$log' of='$work/copy' bs=1M status=none; rm -f '$work/copy'")
read -r direct_time _ < <(best sh -c "dd if='$log' of='$work/copy' bs=1M oflag=direct status=none; rm -f '$work/copy'")
log_mb=$(( $(stat -c %s "$log") / 1000000 ))
awk -v x="$xxd_time" -v c="$conv_time" -v m="$conv_kib" -v t="$type" -v s="$size_mb" \
    -v w="$cached_time" -v d="$direct_time" -v l="$log_mb" 'BEGIN {
  printf "%s, %d MB file, %d MB .log\n", t, s, l
  printf "xxd:        %.2f s\n", x
  printf "conversion: %.2f s (%.2f of xxd; target at most 0.25)\n", c, c / x
  printf "peak memory: %.0f MiB (target below 256 MiB)\n", m / 1024
  printf "writing the .log alone: %.2f s through the cache, %.2f s around it\n", w, d
}'

# The table beside the .log: nine rounds, each running the conversion, xxd
# and the floor in turns; the median of each round's ratio, so that a drift
# of the machine's speed between rounds moves no figure.
csv_run() { /usr/bin/time -f "%e %U %S" -a -o "$work/csv.txt" "$build/anemconv-cli" --quiet --csv --type "$type" "$file"; }
xxd_run() { /usr/bin/time -f "%e %U %S" -a -o "$work/xxd.txt" sh -c "xxd '$file' > /dev/null"; }
# The floor reads copies of the outputs, made once, not the outputs
# themselves: the conversion writes them around the system's cache, and
# reading them would bring them into it, so that the next round's
# conversion, replacing them, would pay for dropping hundreds of megabytes
# of cached pages that no conversion of its own puts there. It writes over
# the same file each round rather than deleting one of as many megabytes
# just before the conversion: writing over is no slower than writing anew.
floor_run() {
  /usr/bin/time -f "%e %U %S" -a -o "$work/floor.txt" sh -c \
    "cat '$work/floor.log' '$work/floor.csv' | dd of='$work/copy' bs=1M iflag=fullblock oflag=direct conv=notrunc status=none"
}
csv_run
cp "$log" "$work/floor.log"
cp "$work/sample.csv" "$work/floor.csv"
floor_run
: > "$work/csv.txt"
: > "$work/floor.txt"
for _ in 1 2 3 4 5 6 7 8 9; do csv_run; xxd_run; floor_run; done
median() { sort -g | sed -n 5p; }
paste "$work/csv.txt" "$work/xxd.txt" "$work/floor.txt" > "$work/rounds.txt"
csv_wall=$(awk '{print $1}' "$work/csv.txt" | median)
csv_cpu=$(awk '{print $2 + $3}' "$work/csv.txt" | median)
xxd_cpu=$(awk '{print $2 + $3}' "$work/xxd.txt" | median)
wall_ratio=$(awk '{print $1 / $7}' "$work/rounds.txt" | median)
cpu_ratio=$(awk '{print ($2 + $3) / ($5 + $6)}' "$work/rounds.txt" | median)
# The spread of the rounds' CPU ratios: a wide one says the machine was busy.
cpu_low=$(awk '{print ($2 + $3) / ($5 + $6)}' "$work/rounds.txt" | sort -g | head -1)
cpu_high=$(awk '{print ($2 + $3) / ($5 + $6)}' "$work/rounds.txt" | sort -g | tail -1)
awk -v w="$csv_wall" -v c="$csv_cpu" -v x="$xxd_cpu" -v wr="$wall_ratio" -v cr="$cpu_ratio" \
    -v lo="$cpu_low" -v hi="$cpu_high" 'BEGIN {
  printf "with --csv: %.2f s wall (%.2f of writing both files around the cache; target at most 1.3)\n", w, wr
  printf "            %.2f s CPU, xxd %.2f s (%.2f of xxd'"'"'s, rounds %.2f to %.2f; target at most 0.5)\n", c, x, cr, lo, hi
}'
