#!/bin/sh
# Fails on any clang-tidy finding (.clang-tidy) in the program's folders: their .cpp files and
# the headers they include, not tests/ or tools/. Needs the compile commands of a configured
# build, given as $1 (build-test by default).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-test}
folders="base|installation|store|stock|transfer|feed|workflow|controls|ui|app"
# Qt, the standard library and the generated moc files are not ours to change: only headers
# below the folders are looked at.
run-clang-tidy-14 -p "$build" -j 2 -quiet -header-filter="^$PWD/($folders)/" \
    "^$PWD/($folders)/.*\.cpp$" >"$build/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" |
        grep -v '^clang-tidy-14 \|warnings generated\|^Suppressed \|^Use -header-filter' >&2
    exit 1
}
