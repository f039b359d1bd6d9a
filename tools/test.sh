#!/bin/sh
# Installs what is missing, checks the formatting, builds into build-test/ and runs every
# test; then runs the Paradox reader's tests once more under AddressSanitizer and UBSan.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
./tools/check-format.sh
./tools/check-layers.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBRENTA_WERROR=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBRENTA_WERROR=ON \
    -DKOBRENTA_SANITIZE=ON
cmake --build build-asan --target test_paradox
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan -R '^test_paradox$' --output-on-failure
