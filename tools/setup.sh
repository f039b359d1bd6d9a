#!/bin/sh
# Installs the Debian packages kobrenta-export needs: with "run" those that building and
# running the program on its demo installation need, with "test" (the default) those and the
# ones the tests, the checks and the benchmarks need.
# Quick when everything is already there: apt is only asked when a package is missing.
# Usage: sh tools/setup.sh [run|test]
set -eu

# fonts-dejavu-core: the Czech letters on a machine without a desktop; qt6-qpa-plugins: the
# X11 platform of the window; qt6-translations-l10n: Qt's own texts (the standard buttons)
# in Czech; python3-pyftpdlib: the stand-in ad server.
RUN_PACKAGES="
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-webengine-dev libgl-dev
    pxlib-dev libzip-dev libsqlite3-dev libcurl4-openssl-dev libjpeg62-turbo-dev libxml2-dev
    libdeflate-dev zlib1g-dev
    python3 python3-pyftpdlib
    fonts-dejavu-core qt6-qpa-plugins qt6-translations-l10n
"
# clang, libclang-rt-14-dev: the fuzz target; clang-format: the format check; clang-tidy: the
# check of bug-prone code (tools/check-tidy.sh); xvfb, xauth, dbus-daemon, at-spi2-core,
# python3-pyatspi: the screen reader test.
TEST_PACKAGES="
    git clang clang-format clang-tidy libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    curl zip unzip sqlite3 xvfb xauth libxml2-utils
    dbus-daemon at-spi2-core python3-pyatspi
"

case ${1:-test} in
    run) packages=$RUN_PACKAGES ;;
    test) packages="$RUN_PACKAGES $TEST_PACKAGES" ;;
    *)
        echo "Usage: sh tools/setup.sh [run|test]" >&2
        exit 2
        ;;
esac

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"ok installed") ;;
        *) missing="$missing $p" ;;
    esac
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing
fi
