#!/bin/bash
# Regenerates the sample files in examples/ with the generator.
set -euo pipefail
cd "$(dirname "$0")/.."
gen=${1:-build/anemconv-gen}
"$gen" veltrane --size 2048 --seed 1 examples/veltrane-mixed.dat
"$gen" veltrane --size 39 --seed 2 --kinds 1 --stray 0 --damaged 0 examples/veltrane-polar.dat
"$gen" veltrane --size 1000 --seed 3 --kinds 12 --stray 0.1 --damaged 0.1 examples/veltrane-analogue.dat
"$gen" zelnar --size 2000 --seed 1 --ba-rate 0.1 examples/zelnar-polar.bny
"$gen" zelnar --size 1500 --seed 2 --wind uvw --sos sonic-c --abs-temp k --analogue 3 --tail separator examples/zelnar-uvw.bny
"$gen" zelnar --size 800 --seed 3 --wind axis --sos none --abs-temp none --analogue 0 examples/zelnar-axis.bny
