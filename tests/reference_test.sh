#!/bin/bash
# The views, the .log, the table and the account of a set of inputs, against
# digests kept in tests/reference/conversions.md5: the conversions give the
# same bytes as the build that made them. With --update the digests are
# written anew instead of checked.
#   reference_test.sh CLI GEN [--update]
set -euo pipefail
cli=$(realpath "$1")
gen=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
reference=$here/reference/conversions.md5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cp "$here"/../examples/*.dat "$here"/../examples/*.bny .
"$gen" veltrane --size 300000 --seed 11 v-mixed.dat > /dev/null
"$gen" veltrane --size 200000 --seed 12 --kinds 5 --stray 0.3 --damaged 0.2 v-stray.dat > /dev/null
"$gen" veltrane --size 100000 --seed 13 --kinds 10 --no-tail v-notail.dat > /dev/null
"$gen" zelnar --size 300000 --seed 11 --ba-rate 0.05 z-polar.bny > /dev/null
"$gen" zelnar --size 200000 --seed 12 --wind uvw --sos sonic-k --abs-temp c --analogue 21 --tail cut z-uvw.bny > /dev/null
"$gen" zelnar --size 150000 --seed 13 --wind axis --sos off --abs-temp off --analogue 63 --tail record z-axis > /dev/null
printf 'no frame here\r\n' > text.txt
: > empty.dat

digest() { if [ -e "$1" ]; then md5sum < "$1" | cut -c1-32; else echo none; fi; }
lines=()
inputs=$(ls | sort)
mkdir printed
for input in $inputs; do
  for type in unknown zelnar veltrane; do
    rm -f ./*.log ./*.csv
    # The account's read_error, null when no read failed, and the note on
    # why no record was found came after the digests were made.
    "$cli" --type "$type" --print-input --print-output --csv --json "$input" 2> printed/note |
      sed 's/,"read_error":null//' > printed/out || true
    grep -v -e ': no Veltrane message ' -e ': no Zelnar frame found' printed/note > printed/err || true
    base=${input%.*}
    [ "$base" = "$input" ] && base=$input
    lines+=("$input $type $(digest printed/out) $(digest printed/err) $(digest "$base.log") $(digest "$base.csv")")
  done
done

if [ "${3:-}" = "--update" ]; then
  printf '%s\n' "${lines[@]}" > "$reference"
  echo "wrote ${#lines[@]} digests to $reference"
  exit 0
fi
if diff <(printf '%s\n' "${lines[@]}") "$reference"; then
  echo "${#lines[@]} passed, 0 failed"
else
  echo "conversions differ from the reference (input type stdout stderr log csv)" >&2
  exit 1
fi
