#!/bin/bash
# anemconv-cli started with standard input, output and error closed: what it
# would print goes nowhere, and never into the files that it writes.
set -u
cli=$(realpath "$1")
sample=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"
cd "$work" || exit 1

for name in open one two three; do cp "$sample" "$name.dat"; done
"$cli" --csv open.dat > /dev/null

"$cli" --csv one.dat <&- >&- 2>&-
check "with the standard streams closed, the report that is lost gives status 1" test $? -eq 1
check "and the .log is the one made with them open" cmp -s one.log open.log
check "and so is the .csv" cmp -s one.csv open.csv

"$cli" --csv missing.dat two.dat <&- >&- 2>&-
check "after an error that cannot be told, the .log is the one made with them open" \
  cmp -s two.log open.log
check "and so is the .csv" cmp -s two.csv open.csv

"$cli" --quiet three.dat <&- >&- 2>&-
check "with nothing to print, status 0" test $? -eq 0
check "and the .log is the one made with them open" cmp -s three.log open.log

checks_done
