#!/bin/bash
# Checks of anemconv-gen's arguments: valid ones give the bytes they gave
# before, any other value is a usage error that writes nothing.
set -u
gen=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

# The examples were made with these arguments (tools/make-examples.sh).
while read -r example arguments; do
  # shellcheck disable=SC2086 # the arguments are words
  "$gen" $arguments "$work/$example" > /dev/null
  check "$example: the same bytes from the same arguments" cmp -s "$work/$example" "$examples/$example"
done << 'EOF'
veltrane-mixed.dat veltrane --size 2048 --seed 1
veltrane-polar.dat veltrane --size 39 --seed 2 --kinds 1 --stray 0 --damaged 0
veltrane-analogue.dat veltrane --size 1000 --seed 3 --kinds 12 --stray 0.1 --damaged 0.1
zelnar-polar.bny zelnar --size 2000 --seed 1 --ba-rate 0.1
zelnar-uvw.bny zelnar --size 1500 --seed 2 --wind uvw --sos sonic-c --abs-temp k --analogue 3 --tail separator
zelnar-axis.bny zelnar --size 800 --seed 3 --wind axis --sos none --abs-temp none --analogue 0
EOF

# The ends of each range are values like any other; a Veltrane file is
# exactly --size bytes.
good() {  # good SIZE ARGUMENT...
  rm -f "$work/out"
  "$gen" "${@:2}" "$work/out" > /dev/null && test "$(wc -c < "$work/out")" -eq "$1"
}
check "--size 0" good 0 veltrane --size 0
check "the largest seed and kinds" good 3000 veltrane --size 3000 --seed 4294967295 --kinds 4294967295
check "rates 0 and 1, 5e-2 and a value after =" \
  good 900 veltrane --size=900 --stray 1 --damaged 0 --stray=5e-2
check "a Zelnar --ba-rate of 1 and the largest mask" good 700 zelnar --size 700 --ba-rate 1 --analogue 4294967295

# --help, anywhere before OUT, prints the usage alone on standard output,
# exits with 0 and writes nothing.
asks_for_help() {  # asks_for_help ARGUMENT...
  rm -f "$work/out"
  "$gen" "$@" > "$work/stdout.txt" 2> "$work/stderr.txt" &&
    test "$(head -n 1 "$work/stdout.txt")" = "Usage: anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]" &&
    grep -q "^       anemconv-gen --help$" "$work/stdout.txt" && test ! -s "$work/stderr.txt" &&
    test ! -e "$work/out"
}
check "--help" asks_for_help --help
check "-h" asks_for_help -h
check "--help after a format" asks_for_help veltrane --help
check "-h among a format's options" asks_for_help zelnar --size 5 -h "$work/out"

# Each a usage error: status 2, the reason on the first line of standard
# error, nothing on standard output and no file. A generator that took the
# value after all is stopped at 64 KiB.
bad() {  # bad REASON ARGUMENT...
  rm -f "$work/out"
  (
    ulimit -f 64
    "$gen" "${@:2}" "$work/out" > "$work/stdout.txt" 2> "$work/stderr.txt"
  ) 2> /dev/null
  test $? -eq 2 && test "$(head -n 1 "$work/stderr.txt")" = "anemconv-gen: $1" &&
    test ! -s "$work/stdout.txt" && test ! -e "$work/out"
}
check "--size with a unit" bad "--size: '10MB' is not a whole number" veltrane --size 10MB
check "--size in exponent form" bad "--size: '1e6' is not a whole number" veltrane --size 1e6
check "--size below zero" bad "--size: '-5' is not a whole number" zelnar --size -5
check "--size in hex" bad "--size: '0x10' is not a whole number" veltrane --size 0x10
check "--size with a sign" bad "--size: '+5' is not a whole number" veltrane --size +5
check "--size empty" bad "--size: '' is not a whole number" veltrane --size ''
check "--size past 64 bits" \
  bad "--size: '18446744073709551616' is more than 18446744073709551615" veltrane --size 18446744073709551616
check "--seed past 32 bits" bad "--seed: '4294967296' is more than 4294967295" zelnar --seed 4294967296
check "--seed with a fraction" bad "--seed: '1.5' is not a whole number" veltrane --seed 1.5
check "--kinds below zero" bad "--kinds: '-1' is not a whole number" veltrane --kinds -1
check "--analogue as a word" bad "--analogue: 'all' is not a whole number" zelnar --analogue all
check "--stray above 1" bad "--stray: '1.5' is not a rate from 0 to 1" veltrane --stray 1.5
check "--damaged below 0" bad "--damaged: '-0.1' is not a rate from 0 to 1" veltrane --damaged -0.1
check "--damaged not a number" bad "--damaged: 'nan' is not a rate from 0 to 1" veltrane --damaged nan
check "--ba-rate with a percent sign" bad "--ba-rate: '5%' is not a rate from 0 to 1" zelnar --ba-rate 5%
check "--wind not one of its names" bad "--wind: 'south' is none of polar, uvw, axis" zelnar --wind south
check "an option of the other format" bad "unknown option '--kinds'" zelnar --kinds 3
check "no format" bad "the first argument is veltrane or zelnar" --size 5
check "an unknown format" bad "the first argument is veltrane or zelnar" bogus
check "a second OUT" bad "unexpected argument '$work/out'" veltrane "$work/other"
check "and the first is not written either" test ! -e "$work/other"

checks_done
