#!/bin/sh
# Installs every Debian package that building, running and testing kobrenta-export needs.
# Quick when everything is already there: apt is only asked when a package is missing.
set -eu

# fonts-dejavu-core: the Czech letters on a machine without a desktop; qt6-qpa-plugins: the
# X11 platform of the window; dbus-daemon, at-spi2-core, python3-pyatspi: the screen reader
# test.
PACKAGES="
    build-essential cmake ninja-build pkg-config git
    clang clang-format libclang-rt-14-dev
    qt6-base-dev qt6-webengine-dev libgl-dev
    pxlib-dev libzip-dev libsqlite3-dev libcurl4-openssl-dev libjpeg62-turbo-dev libxml2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-pyftpdlib curl zip unzip sqlite3 xvfb xauth libxml2-utils
    fonts-dejavu-core qt6-qpa-plugins dbus-daemon at-spi2-core python3-pyatspi
"

missing=""
for p in $PACKAGES; do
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
