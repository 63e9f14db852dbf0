#!/bin/bash
# Regenerates the sample files in examples/ with the generator.
set -euo pipefail
cd "$(dirname "$0")/.."
gen=${1:-build/anemconv-gen}
"$gen" veltrane --size 2048 --seed 1 examples/veltrane-mixed.dat
"$gen" veltrane --size 39 --seed 2 --kinds 1 --stray 0 --damaged 0 examples/veltrane-polar.dat
"$gen" veltrane --size 1000 --seed 3 --kinds 12 --stray 0.1 --damaged 0.1 examples/veltrane-analogue.dat
