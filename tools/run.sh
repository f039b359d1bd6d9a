#!/bin/sh
# Installs what is missing, builds the program and starts it.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kobrenta-export
echo "Built: build/app/kobrenta-export"
echo "Start it as the host program does:  build/app/kobrenta-export CAR-EXP"
