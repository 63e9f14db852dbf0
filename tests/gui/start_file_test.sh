#!/bin/bash
# The window program converts a file named as its argument when it starts,
# as a file manager starts it (Exec=anemconv %f), offscreen.
#
#   start_file_test.sh ANEMCONV SAMPLE
set -u
program=$1
work=$(mktemp -d)
cp "$2" "$work/run1.dat"
# As a user who has chosen no type yet: the window starts with the type
# chosen last, which it keeps in the user's settings.
XDG_CONFIG_HOME=$work/settings QT_QPA_PLATFORM=offscreen "$program" "$work/run1.dat" > /dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; rm -rf "$work"' EXIT
# The report box then waits for an answer that never comes.
for _ in $(seq 1 100); do
  [ -s "$work/run1.log" ] && break
  sleep 0.1
done
if [ -s "$work/run1.log" ] && head -n 1 "$work/run1.log" | grep -q '^STATUS,'; then
  echo "1 passed, 0 failed"
else
  echo "FAILED: no run1.log beside the file named at start"
  echo "0 passed, 1 failed"
  exit 1
fi
