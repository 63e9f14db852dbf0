#!/bin/bash
# PROGRAM --version prints EXPECTED alone and exits 0, with no display to
# connect to (the window program answers before it would need one).
set -u
program=$1
expected=$2
output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ "$output" != "$expected" ]; then
  echo "FAILED: $program --version gave status $status and:"
  echo "$output"
  exit 1
fi
echo "ok: $output"
