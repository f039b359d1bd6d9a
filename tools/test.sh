#!/bin/sh
# Installs what is missing, checks the formatting and the layers, builds into build-test/,
# runs clang-tidy on the program's folders and every test, and fuzzes the Paradox reader for a
# minute (a clang build in build-fuzz/); then builds everything again with AddressSanitizer and
# UBSan into build-asan/ and runs every test there once more.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh test
./tools/check-format.sh
./tools/check-layers.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBRENTA_WERROR=ON
cmake --build build-test
./tools/check-tidy.sh build-test
ctest --test-dir build-test --output-on-failure
if ! ./tools/fuzz/run.sh 60 >build-test/fuzz.log 2>&1; then
    tail -n 80 build-test/fuzz.log >&2
    echo "The Paradox reader's fuzzer failed: build-test/fuzz.log, build-fuzz/crash-*" >&2
    exit 1
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBRENTA_WERROR=ON \
    -DKOBRENTA_SANITIZE=ON -DKOBRENTA_BENCHMARKS=OFF
cmake --build build-asan
# Chromium inside Qt WebEngine trips ASan's new/delete size check in its own code, and the
# libraries behind the window leak a little at exit (tools/lsan.supp).
ASAN_OPTIONS=new_delete_type_mismatch=0 LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure
