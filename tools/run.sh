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
echo "Without a window:  cd \"$demo/PRG\" && ./kobrenta-export CAR-EXP --batch load"
cd "$demo/PRG"
exec ./kobrenta-export CAR-EXP
