#!/bin/bash
# Bytes written by "Save as CSV" the way the window saves it, on a generated
# Veltrane file, against the size of the table written: what the process
# counts (/proc/self/io) and, where strace is at hand, the bytes of its
# write calls summed. Prints the figures; asserts nothing.
#
#   bench/save_csv_bytes.sh BUILD_DIR [SIZE]        (default: 100000000 bytes)
#
# BUILD_DIR holds anemconv-gen and bench/save_csv_bytes (a Release build).
set -euo pipefail
build=${1:?usage: save_csv_bytes.sh BUILD_DIR [SIZE]}
size=${2:-100000000}
driver=$build/bench/save_csv_bytes
cmake --build "$build" --target save_csv_bytes > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/anemconv-csv-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/anemconv-gen" veltrane --size "$size" "$work/input.dat" > /dev/null
echo "input:       $(stat -c %s "$work/input.dat") bytes of generated Veltrane"

"$driver" veltrane "$work/input.dat" "$work/table.csv"
table=$(stat -c %s "$work/table.csv")
ls -A "$work" | grep -vxE 'input.dat|table.csv' | sed 's/^/left beside: /' || true
rm "$work/table.csv"

if command -v strace > /dev/null; then
  # Every thread's write calls but those of the figures printed, with what
  # each returned.
  strace -f -qq -e trace=write,pwrite64,writev,pwritev,pwritev2 -e signal=none \
    -o "$work/calls" "$driver" veltrane "$work/input.dat" "$work/table.csv" > /dev/null
  awk -v table="$table" '
    /write\((1|2), / { next }
    / = [0-9]+$/ { calls++; bytes += $NF }
    END { printf "strace:      %d bytes in %d write calls (%.4f of the table)\n",
                 bytes, calls, table ? bytes / table : 0 }' "$work/calls"
fi
