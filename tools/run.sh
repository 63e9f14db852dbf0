#!/bin/bash
# Installs what is missing, builds the programs (the window and the command
# line, no tests) and starts the window (or, without a display, converts a
# sample file from examples/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target anemconv anemconv-cli
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/app/anemconv
fi
echo "No display: converting a sample from the command line instead."
./build/anemconv-cli --print-output examples/veltrane-mixed.dat
