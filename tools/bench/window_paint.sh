#!/bin/sh
# The vehicle grid's first paint and the resident memory then, 200 against 20,000 vehicles,
# in alternating rounds; prints medians and the ratios.
# Usage: sh tools/bench/window_paint.sh BUILD_DIR [rounds]
set -eu
bench="$1/tools/bench/bench_window_paint"
rounds=${2:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
i=0
while [ "$i" -lt "$rounds" ]; do
    "$bench" 200 >>"$out"
    "$bench" 20000 >>"$out"
    i=$((i + 1))
done
/usr/bin/python3 - "$out" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def med(n, col):
    return statistics.median(float(r[col]) for r in rows if r[0] == n)
small_ms, large_ms = med("200", 1), med("20000", 1)
small_kb, large_kb = med("200", 2), med("20000", 2)
print("first paint: 200 vehicles %.0f ms, 20,000 vehicles %.0f ms (target under 1000 ms)" % (small_ms, large_ms))
print("resident memory after it: 200 vehicles %.1f MB, 20,000 vehicles %.1f MB, ratio %.2f (target under 1.5)"
      % (small_kb / 1024, large_kb / 1024, large_kb / small_kb))
PY
