#!/bin/sh
# The send from the window, in alternating rounds (default 5), medians printed:
# - a 64 MB archive uploaded to pyftpdlib on 127.0.0.1 as the window does it (events
#   processed after every block, the progress panel updating) against the batch upload of the
#   same archive (the program's connection without a window, ftp_upload_bench); target at
#   most 2 x;
# - STOP pressed during the window's upload step to its failure message; target under 100 ms;
# - the program's start to the first paint of its window and the resident memory then (and
#   the part of it that the web engine's libraries take), with
#   the result page's browser left for the first send as the program does it, and created at
#   start for comparison.
#
#   sh tools/bench/window_send.sh [BUILD-DIR] [ROUNDS]
#
# BUILD-DIR (default build-bench/) is taken as it is: build the four targets named below first.
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
rounds=${2:-5}

bench="$build/tools/bench/window_send_bench"
batch="$build/tools/bench/ftp_upload_bench"
for f in "$bench" "$batch" "$build/app/kobrenta-export" "$build/tools/demo/kobrenta-demo"; do
    if [ ! -x "$f" ]; then
        echo "$f is missing: cmake --build $build --target window_send_bench" \
            "ftp_upload_bench kobrenta-export kobrenta-demo" >&2
        exit 1
    fi
done
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir -p "$work/root" "$work/prg/data"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/upload.zip"
"$build/tools/demo/kobrenta-demo" "$work/demo" >/dev/null
/usr/bin/python3 tests/transfer/ftp_server.py "$work/root" --lifetime 3600 >"$work/port" &
server_pid=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
host="127.0.0.1:$(head -n 1 "$work/port")"

check() {
    cmp -s "$work/upload.zip" "$work/root/$1" || { echo "upload $1 differs" >&2; exit 1; }
    rm -f "$work/root/$1"
}

i=0
while [ "$i" -lt "$rounds" ]; do
    w=$("$bench" upload "$host" "$work/upload.zip" 2>/dev/null)
    check window.zip
    b=$("$batch" "$host" dealer secret "$work/upload.zip" batch.zip 2>/dev/null)
    check batch.zip
    cp "$work/upload.zip" "$work/prg/prg.ddd"
    s=$("$bench" stop "$host" "$work/prg/" 2>/dev/null)
    l=$("$bench" start "$work/demo/PRG/" "$(date +%s%N)" 2>/dev/null)
    e=$("$bench" start "$work/demo/PRG/" "$(date +%s%N)" eager 2>/dev/null)
    echo "round $((i + 1)): window $w s, batch $b s, stop $s ms, start $l, eager start $e"
    echo "$w" >>"$work/window"
    echo "$b" >>"$work/batch"
    echo "$s" >>"$work/stop"
    echo "$l" | cut -d' ' -f1 >>"$work/start_ms"
    echo "$l" | cut -d' ' -f2 >>"$work/start_kb"
    echo "$l" | cut -d' ' -f3 >>"$work/start_engine_kb"
    echo "$e" | cut -d' ' -f1 >>"$work/eager_ms"
    echo "$e" | cut -d' ' -f2 >>"$work/eager_kb"
    echo "$e" | cut -d' ' -f3 >>"$work/eager_engine_kb"
    i=$((i + 1))
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wm=$(median "$work/window")
bm=$(median "$work/batch")
echo "upload of 64 MB: window $wm s, batch $bm s, ratio $(awk -v w="$wm" -v b="$bm" 'BEGIN { printf "%.2f", w / b }') (target <= 2)"
echo "STOP to the failure message: $(median "$work/stop") ms (target < 100 ms)"
echo "start to first paint: $(median "$work/start_ms") ms, resident $(median "$work/start_kb") kB" \
    "(web engine libraries $(median "$work/start_engine_kb") kB);" \
    "with the browser created at start: $(median "$work/eager_ms") ms, resident" \
    "$(median "$work/eager_kb") kB (web engine $(median "$work/eager_engine_kb") kB)"
