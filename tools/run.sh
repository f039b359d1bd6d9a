#!/bin/sh
# Installs what building and running need, builds the program, (re)creates the demo
# installation and starts the program there as the dealer's stock program does, with the
# stand-in ad server beside it. It prints a line per phase; the package manager's, the build's
# and the server's own output goes to the log file it names.
# Usage: sh tools/run.sh [FOLDER]   (the demo installation's folder, default ~/kobrenta-demo)
set -eu
demo=${1:-$HOME/kobrenta-demo}
case $demo in
    /*) ;;
    *) demo="$PWD/$demo" ;;
esac
cd "$(dirname "$0")/.."
source=$PWD
# A build of its own, without the tests: their packages are the test command's business.
build=$source/build-run
mkdir -p "$build"
log=$build/run.log
: >"$log"

# Runs one phase with its output in the log; a failed phase shows the log's end and stops.
phase() {
    title=$1
    shift
    echo "$title"
    printf '\n== %s\n' "$title" >>"$log"
    if ! "$@" >>"$log" 2>&1; then
        echo "Failed. The end of $log:" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
}

build_program() {
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF -DKOBRENTA_BENCHMARKS=OFF
    cmake --build "$build" --target kobrenta-export kobrenta-demo
}

# The stand-in ad server on 127.0.0.1 (FTP 2121, HTTP 8080): it stores the sends, answers the
# import call and serves the photo host. It prints its ports once both listen.
start_server() {
    /usr/bin/python3 "$source/tools/standin/adserver.py" "$demo/adserver" >>"$log" 2>&1 &
    server=$!
    for _ in $(seq 50); do
        grep -q '^ftp 2121 http 8080$' "$log" && return 0
        kill -0 $server 2>/dev/null || break
        sleep 0.2
    done
    echo "The stand-in ad server did not start (ports 2121 and 8080 in use?)"
    return 1
}

echo "kobrenta-export: the details go to $log"
phase "Installing the packages for building and running (those missing)" ./tools/setup.sh run
phase "Building kobrenta-export in $build" build_program
phase "Creating the demo installation in $demo" "$build/tools/demo/kobrenta-demo" "$demo"
server=""
trap '[ -z "$server" ] || kill $server 2>/dev/null' EXIT INT TERM
phase "Starting the stand-in ad server on 127.0.0.1 (FTP 2121, HTTP 8080) and the program" \
    start_server

cat <<HINT
A send without the window, in a second terminal while the window is open:
    cd "$demo/PRG" && ./kobrenta-export CAR-EXP --batch send
The stand-in ad server stops with the window; after closing it, start the server first:
    /usr/bin/python3 "$source/tools/standin/adserver.py" "$demo/adserver" &
HINT
cd "$demo/PRG"
status=0
./kobrenta-export CAR-EXP >>"$log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
    echo "The program ended with status $status; see $log" >&2
fi
exit $status
