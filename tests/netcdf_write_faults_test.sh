#!/bin/bash
# A netCDF file written to a disk that fills up, at each write in turn: a
# failure at each write of a conversion (those of the netCDF and HDF5
# libraries among them, by the preloaded FAILING_WRITES library, which
# fails it as a full disk does) ends it with status 1,
# the file named with the system's reason and nothing left behind, or, where
# the write failed belonged to a file given up anyway (the Veltrane attempt
# of "Unknown"), with the same outputs as a run with no failure. Never a
# crash, a draft left over, or an output that differs.
#
#   netcdf_write_faults_test.sh CLI GEN FAILING_WRITES PYTHON
set -uo pipefail
cli=$1 gen=$2 failing_writes=$3 python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

"$gen" zelnar --size 400000 --seed 5 "$work/run1.bny" > /dev/null
mkdir "$work/reference"
COUNTED_WRITES=$work/count.txt LD_PRELOAD=$failing_writes \
  "$cli" --quiet --netcdf --output-dir "$work/reference" "$work/run1.bny" ||
  fail "the run without failures"
writes=$(cat "$work/count.txt")
[ "$writes" -ge 20 ] || fail "only $writes writes counted"

failed_nc=0
completed=()
for k in $(seq 1 "$writes"); do
  out=$work/out-$k
  mkdir "$out"
  FAILING_WRITE=$k LD_PRELOAD=$failing_writes "$cli" --quiet --netcdf --output-dir "$out" \
    "$work/run1.bny" 2> "$work/stderr.txt"
  status=$?
  left=$(ls -A "$out" | tr '\n' ' ')
  case $status in
    0)
      [ "$left" = "run1.log run1.nc " ] || fail "write $k: status 0 but the folder holds: $left"
      cmp -s "$work/reference/run1.log" "$out/run1.log" || fail "write $k: the .log differs"
      completed+=("$out/run1.nc")
      continue
      ;;
    1)
      [ -z "$left" ] || fail "write $k: status 1 but left behind: $left"
      grep -Eq "Cannot (create|write) file .*run1\.(nc|log) \(No space left on device\)" \
        "$work/stderr.txt" || fail "write $k: $(cat "$work/stderr.txt")"
      grep -q "run1.nc (No space" "$work/stderr.txt" && failed_nc=$((failed_nc + 1))
      ;;
    *) fail "write $k: status $status: $(cat "$work/stderr.txt")" ;;
  esac
  rm -rf "$out"
done
# The .nc files of the runs that ended well hold the records and attributes
# of the one with no failure.
"$python" - "$work/reference/run1.nc" "${completed[@]}" << 'PY' || fail "a .nc differs"
import sys, netCDF4, numpy as np
def content(path):
    d = netCDF4.Dataset(path)
    d.set_auto_maskandscale(False)
    return {v: (d[v][:].tolist(), d[v].ncattrs()) for v in d.variables}
reference = content(sys.argv[1])
differ = [p for p in sys.argv[2:] if content(p) != reference]
print("\n".join("FAILED: differs: " + p for p in differ))
sys.exit(1 if differ else 0)
PY
# The failures fell in the netCDF file's writes, not only in the .log's.
[ "$failed_nc" -ge 20 ] || fail "only $failed_nc failures in the .nc's writes"
[ "$failures" -eq 0 ] && echo "all passed ($failed_nc failed writes of the .nc)"
exit $((failures > 0))
