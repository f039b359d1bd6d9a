#!/bin/sh
# Installs what is missing, builds the program, (re)creates the demo installation and starts
# the program there as the dealer's stock program does.
# Usage: sh tools/run.sh [FOLDER]   (the demo installation's folder, default ~/kobrenta-demo)
set -eu
demo=${1:-$HOME/kobrenta-demo}
case $demo in
    /*) ;;
    *) demo="$PWD/$demo" ;;
esac
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kobrenta-export kobrenta-demo
build/tools/demo/kobrenta-demo "$demo"

# The stand-in ad server on 127.0.0.1 (FTP 2121, HTTP 8080): it stores the sends, answers the
# import call and serves the photo host; it ends with the window.
/usr/bin/python3 tools/standin/adserver.py "$demo/adserver" &
server=$!
trap 'kill $server 2>/dev/null' EXIT INT TERM
sleep 1
if ! kill -0 $server 2>/dev/null; then
    echo "The stand-in ad server did not start (ports 2121 and 8080 in use?)" >&2
    exit 1
fi

echo "Without a window:  cd \"$demo/PRG\" && ./kobrenta-export CAR-EXP --batch send"
cd "$demo/PRG"
./kobrenta-export CAR-EXP
