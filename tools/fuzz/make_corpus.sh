#!/bin/sh
# Builds the fuzzer's seed corpus in $1 from every table in the folder $2 (the real Paradox
# tables of the reader's tests): each seed is the 4-byte length of the table, the table and
# its .MB file (found whatever its letter case).
set -eu
out=$1
tables=$2
mkdir -p "$out"
find "$tables" -iname '*.db' | while read -r db; do
    stem=${db%.*}
    mb=$(find "$(dirname "$db")" -maxdepth 1 -iname "$(basename "$stem").mb" | head -n 1)
    size=$(stat -c %s "$db")
    seed="$out/$(basename "$db").seed"
    /usr/bin/python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<I", int(sys.argv[1])))' "$size" > "$seed"
    cat "$db" >> "$seed"
    if [ -n "$mb" ]; then cat "$mb" >> "$seed"; fi
done
