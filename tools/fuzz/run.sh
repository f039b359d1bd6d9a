#!/bin/sh
# Builds the Paradox reader's fuzz target with clang into build-fuzz/ (apart from the gcc
# builds: libFuzzer needs clang) and runs it for $1 seconds (60 by default) on seeds made from
# the real tables of the reader's tests. Fails when the fuzzer finds an input that crashes,
# leaks or hangs; the input is left in build-fuzz/ as crash-*, leak-* or timeout-*.
# Usage: tools/fuzz/run.sh [seconds]
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-60}
tables=${KOBRENTA_PARADOX_TESTDATA:-../shared/testdata/paradox}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOBRENTA_FUZZ=ON -DBUILD_TESTING=OFF -DKOBRENTA_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_paradox

mkdir -p build-fuzz/corpus
if [ -d "$tables" ]; then
    tools/fuzz/make_corpus.sh build-fuzz/corpus "$tables"
else
    echo "No Paradox tables in $tables: fuzzing from an empty corpus" >&2
fi
# The largest real table with its .MB is about 1.2 MB. A table that takes more than 20 s is
# a hang (the real ones take milliseconds).
build-fuzz/tools/fuzz/fuzz_paradox build-fuzz/corpus -max_total_time="$seconds" \
    -max_len=1300000 -timeout=20 -artifact_prefix=build-fuzz/ -print_final_stats=1
