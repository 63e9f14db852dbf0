#!/bin/bash
# anemconv-cli on FILEs whose outputs meet, or land on another FILE, only
# through links: a folder linked to another, ".." after such a link, a hard
# link.
set -u
cli=$(realpath "$1")
gen=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"
cd "$work" || exit 1

mkdir -p d/deep/inner
ln -s d L
ln -s d/deep/inner M
"$gen" veltrane --size 20000 --seed 3 d/r.dat > /dev/null
"$cli" --quiet d/r.dat
cp d/r.log r-input.log
"$gen" zelnar --size 20000 --seed 5 d/run1.bny > /dev/null
"$gen" veltrane --size 20000 --seed 3 d/run1.dat > /dev/null
"$cli" --quiet d/run1.bny > /dev/null
mv d/run1.log run1-alone.log

"$cli" d/r.log L/r.dat > out.txt 2> err.txt
check "a FILE that is another's output through a linked folder: status 0" test $? -eq 0
check "it is skipped with a note" \
  grep -qx "anemconv-cli: d/r.log: skipped (the .log of L/r.dat of this run)" err.txt
check "and the other is converted, into it" \
  grep -qx "L/r.dat: Decoded $(($(wc -l < d/r.log) - 1)) records" out.txt
cp r-input.log d/r.log

"$cli" d/run1.bny L/run1.dat > out.txt 2> err.txt
check "outputs meeting through a linked folder: the second gives status 1" test $? -eq 1
check "and is named with the reason" \
  grep -qx "anemconv-cli: L/run1.dat: its output L/run1.log is that of an earlier FILE" err.txt
check "and the first one's .log stays" cmp -s d/run1.log run1-alone.log

rm d/run1.log
cp d/run1.bny d/deep/run1.bny
cp d/run1.dat d/deep/run1.dat
"$cli" d/deep/run1.bny M/../run1.dat > out.txt 2> err.txt
check "outputs meeting through .. after a linked folder: the second gives status 1" \
  test $? -eq 1
check "and the first one's .log stays" cmp -s d/deep/run1.log run1-alone.log

cp r-input.log d/r.log
ln d/r.log d/hard.log
cp d/r.log d/hard.dat
"$cli" d/r.log d/hard.dat > out.txt 2> err.txt
check "a FILE that is another's output through a hard link is skipped" \
  grep -qx "anemconv-cli: d/r.log: skipped (the .log of d/hard.dat of this run)" err.txt
check "and stays as it was, the output taking the name alone" cmp -s d/r.log r-input.log

checks_done
