#!/bin/sh
# Installs what is missing, builds from scratch into build-test/ and runs every test.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBRENTA_WERROR=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure
