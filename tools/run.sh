#!/bin/bash
# Installs what is missing, builds the programs and runs a conversion of a
# sample file from examples/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build
./build/anemconv-cli --type veltrane --print-output examples/veltrane-mixed.dat
