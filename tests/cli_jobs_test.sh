#!/bin/bash
# --jobs: a batch converted several FILEs at once prints, writes and ends
# exactly as one FILE at a time does; its bad values are usage errors; and a
# run stopped by Ctrl-C leaves every output whole or absent.
set -u
cli=$(realpath "$1")
gen=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

# The batch: both kinds, a large file that is still converted while later
# ones end, a damaged Zelnar file, a file of neither kind, an empty one, a
# folder and a missing file (neither can be read), the .log of another FILE
# left by an earlier run, and two FILEs whose .log would be one file.
mkdir "$work/batch"
cd "$work/batch" || exit 1
{
  "$gen" veltrane --size 1000000 --seed 1 big.dat
  for n in 2 3 4; do
    "$gen" veltrane --size 40000 --seed "$n" "v$n.dat"
    "$gen" zelnar --size 30000 --seed "$n" "z$n.bny"
  done
  "$gen" zelnar --size 30000 --seed 7 --damage lose:3 damaged.bny
  "$gen" zelnar --size 20000 --seed 8 same.bny
  "$gen" veltrane --size 20000 --seed 8 same.dat
} > /dev/null
head -c 5000 /dev/zero > zeros.dat
: > empty.dat
mkdir folder.dat
"$cli" --quiet v3.dat
files=(big.dat v2.dat z2.bny v3.log missing.dat v3.dat zeros.dat z3.bny damaged.bny
  folder.dat same.bny v4.dat same.dat empty.dat z4.bny)

# Runs the CLI with `--jobs $1` and the further arguments over a fresh copy
# of the batch, in one place, so that every path printed is the same; what
# it printed, its status and the folder afterwards go to $work/jobs-$1.
run_with() {
  local jobs=$1
  shift
  rm -rf "$work/run" "$work/jobs-$jobs"
  cp -a "$work/batch" "$work/run"
  (cd "$work/run" && "$cli" --jobs "$jobs" "$@" > ../stdout.txt 2> ../stderr.txt)
  echo $? > "$work/status.txt"
  mv "$work/run" "$work/jobs-$jobs"
  mv "$work/stdout.txt" "$work/stderr.txt" "$work/status.txt" "$work/jobs-$jobs/"
}

# Each set of options, with --jobs 1, 3 and 0: the same standard output,
# standard error, status, JSON and outputs, byte for byte.
option_sets=(
  ""
  "--csv --report"
  "--json"
  "--json=accounts.jsonl --csv"
  "--strict --print-output"
  "--output-dir out --csv --no-clobber"
)
for options in "${option_sets[@]}"; do
  # shellcheck disable=SC2086 # the options are words
  for jobs in 1 3 0; do run_with "$jobs" $options "${files[@]}"; done
  check "'$options': --jobs 3 prints, writes and ends as --jobs 1" diff -r "$work/jobs-1" "$work/jobs-3"
  check "'$options': and so does --jobs 0" diff -r "$work/jobs-1" "$work/jobs-0"
  if [ -z "$options" ]; then
    check "the batch ends with status 1 (files that cannot be read)" \
      test "$(cat "$work/jobs-3/status.txt")" = 1
    check "its FILEs are all accounted for" grep -qx \
      "15 files, [0-9]* records, 3 with errors, 1 skipped" "$work/jobs-3/stdout.txt"
    check "the large FILE's report first, as on the command line" \
      test "$(head -n 1 "$work/jobs-3/stdout.txt" | cut -d: -f1)" = big.dat
    check "and the errors in the order of the FILEs" cmp -s <(cut -d: -f2 "$work/jobs-3/stderr.txt") \
      <(printf ' %s\n' v3.log missing.dat zeros.dat damaged.bny folder.dat same.dat empty.dat)
  fi
done

# --no-clobber over outputs that are there: every FILE skipped alike.
for jobs in 1 3; do
  rm -rf "$work/again"
  cp -a "$work/jobs-1" "$work/again"
  (cd "$work/again" && "$cli" --jobs "$jobs" --output-dir out --csv --no-clobber "${files[@]}" \
    > "../again-$jobs.txt" 2>&1)
  echo "status $?" >> "$work/again-$jobs.txt"
done
check "--no-clobber over a converted batch: --jobs 3 skips as --jobs 1" \
  cmp -s "$work/again-1.txt" "$work/again-3.txt"
check "and skips the converted FILEs" grep -qx "v2.dat: skipped (out/v2.log exists)" "$work/again-3.txt"

# Bad values: usage errors, status 2, before anything is converted.
for value in -1 abc 2x "" 99999999999999999999; do
  rm -f "$work/batch/v2.log"
  "$cli" --jobs "$value" "$work/batch/v2.dat" > "$work/out.txt" 2> "$work/err.txt"
  status=$?
  if [ -z "$value" ]; then
    reason="--jobs needs a number"
  else
    reason="invalid number of jobs '$value': --jobs takes 0 (one per core) or more"
  fi
  check "--jobs '$value' is a usage error" test $status -eq 2 -a ! -s "$work/out.txt" -a \
    "$(head -n 1 "$work/err.txt")" = "anemconv-cli: $reason"
  check "and converts nothing" test ! -e "$work/batch/v2.log"
done
check "--help lists --jobs" grep -q "^  --jobs N " <("$cli" --help)

# Ctrl-C in the middle of a run of 3 at once: what is in place is whole, as a
# whole run makes it, and no draft is left.
mkdir "$work/stop" "$work/stop-reference"
for n in $(seq 1 30); do "$gen" veltrane --size 1000000 --seed "$n" "$work/stop/s$n.dat"; done > /dev/null
# With job control, as at a terminal, the run takes the interrupt.
set -m
"$cli" --quiet --csv --jobs 3 --output-dir "$work/stop-out" "$work"/stop/*.dat &
pid=$!
set +m
while ! compgen -G "$work/stop-out/*.log" > /dev/null && kill -0 $pid 2> /dev/null; do sleep 0.01; done
kill -INT $pid
wait $pid
check "Ctrl-C stops a run of several at once" test $? -eq 130
check "before its end" test ! -e "$work/stop-out/s9.log"
# What a whole run makes of the FILEs whose outputs it left.
stopped=()
for output in "$work"/stop-out/*.log; do
  [ -e "$output" ] && stopped+=("$work/stop/$(basename "$output" .log).dat")
done
"$cli" --quiet --csv --output-dir "$work/stop-reference" "${stopped[@]}"
whole=yes
for output in "$work"/stop-out/* "$work"/stop-out/.[!.]*; do
  [ -e "$output" ] || continue
  cmp -s "$output" "$work/stop-reference/$(basename "$output")" || whole=no
done
check "and every output it left is whole, with no draft beside them" test $whole = yes
checks_done
