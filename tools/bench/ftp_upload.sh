#!/bin/sh
# Upload speed of the program's FTP connection against curl: a file of MEGABYTES (default 64)
# to a pyftpdlib server on 127.0.0.1, both clients in turn, RUNS times each (default 7).
# Prints every time, the medians and the ratio program / curl (the target is at most 1.2).
#
#   sh tools/bench/ftp_upload.sh [BUILD-DIR] [RUNS] [passive|active] [MEGABYTES]
#
# BUILD-DIR (default build-bench/) is taken as it is: build its ftp_upload_bench target first.
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${2:-7}
mode=${3:-passive}
megabytes=${4:-64}

bench="$build/tools/bench/ftp_upload_bench"
if [ ! -x "$bench" ]; then
    echo "$bench is missing: cmake --build $build --target ftp_upload_bench" >&2
    exit 1
fi

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir "$work/root"
head -c $((megabytes * 1024 * 1024)) /dev/urandom >"$work/upload.zip"
/usr/bin/python3 tests/transfer/ftp_server.py "$work/root" --lifetime 1800 >"$work/port" &
server_pid=$!
while [ ! -s "$work/port" ]; do
    kill -0 "$server_pid" 2>/dev/null || { echo "the FTP server did not start" >&2; exit 1; }
    sleep 0.1
done
port=$(head -n 1 "$work/port")

curl_mode=
[ "$mode" = active ] && curl_mode="--ftp-port 127.0.0.1"

check() {
    cmp -s "$work/upload.zip" "$work/root/$1" || { echo "upload $1 differs" >&2; exit 1; }
    rm -f "$work/root/$1"
}

program() {
    p=$("$bench" "127.0.0.1:$port" dealer secret "$work/upload.zip" program.zip "$mode" 2>/dev/null)
    check program.zip
}
curl_upload() {
    # shellcheck disable=SC2086
    c=$(curl -sS $curl_mode --disable-epsv -w '%{time_total}' -o /dev/null \
        -T "$work/upload.zip" "ftp://dealer:secret@127.0.0.1:$port/curl.zip")
    check curl.zip
}

# The clients take turns at going first, so that neither always meets the server fresh.
i=0
while [ "$i" -lt "$runs" ]; do
    if [ $((i % 2)) -eq 0 ]; then program; curl_upload; else curl_upload; program; fi
    echo "run $((i + 1)): program $p s, curl $c s"
    echo "$p" >>"$work/program"
    echo "$c" >>"$work/curl"
    awk -v p="$p" -v c="$c" 'BEGIN { print p / c }' >>"$work/ratio"
    i=$((i + 1))
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pm=$(median "$work/program")
cm=$(median "$work/curl")
rq=$(median "$work/ratio")
echo "median ($mode, $megabytes MB, $runs runs): program $pm s, curl $cm s," \
    "ratio $(awk -v p="$pm" -v c="$cm" 'BEGIN { printf "%.2f", p / c }')," \
    "median of the runs' ratios $(awk -v r="$rq" 'BEGIN { printf "%.2f", r }') (target <= 1.2)"
