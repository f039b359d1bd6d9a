#!/bin/sh
# Keeps the folders' include graph as the table below says. The table is the real graph: for
# each folder, the folders its files include (a folder always includes itself). It fails when
# a file includes a folder its own may not, when the table allows an arrow that no file uses
# (so the table stays true), and when the table points at a folder not below (so no circle).
set -eu
cd "$(dirname "$0")/.."

# Bottom first: a folder may only use folders listed before it.
folders="base installation store stock transfer feed workflow controls ui app"

allowed() {
    case "$1" in
        base) echo "" ;;
        installation) echo "base" ;;
        store) echo "base" ;;
        stock) echo "base installation store" ;;
        transfer) echo "base" ;;
        feed) echo "base installation store transfer" ;;
        workflow) echo "base installation store stock transfer feed" ;;
        controls) echo "base store" ;;
        ui) echo "base installation store stock transfer feed workflow controls" ;;
        app) echo "base installation stock transfer workflow ui" ;;
    esac
}

# The folders that the files of one folder include, once each, itself left out.
used() {
    find "$1" -name '*.cpp' -o -name '*.h' | xargs sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' |
        sort -u | grep -vx "$1" || true
}

status=0
below=""
for folder in $folders; do
    for target in $(allowed "$folder"); do
        case " $below " in
            *" $target "*) ;;
            *)
                echo "check-layers.sh: $folder/ may include $target/, which is not below it" >&2
                status=1
                ;;
        esac
        if ! used "$folder" | grep -qx "$target"; then
            echo "check-layers.sh: $folder/ may include $target/, but no file does" >&2
            status=1
        fi
    done
    ok="$folder $(allowed "$folder")"
    for file in $(find "$folder" -name '*.cpp' -o -name '*.h'); do
        for target in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
            case " $ok " in
                *" $target "*) ;;
                *)
                    echo "$file includes $target/, which $folder/ may not use" >&2
                    status=1
                    ;;
            esac
        done
    done
    below="$below $folder"
done
exit $status
