#!/bin/sh
# Fails when a source file includes a header of a folder above its own. The table says, for
# each folder, which folders its files may include; a folder always includes itself.
set -eu
cd "$(dirname "$0")/.."

allowed() {
    case "$1" in
        base) echo "base" ;;
        installation) echo "base" ;;
        store) echo "base" ;;
        stock) echo "base installation store" ;;
        transfer) echo "base" ;;
        feed) echo "base installation store stock transfer" ;;
        workflow) echo "base installation store stock transfer feed" ;;
        controls) echo "base installation store stock transfer feed workflow" ;;
        ui) echo "base installation store stock transfer feed workflow controls" ;;
        app) echo "base installation store stock transfer feed workflow controls ui" ;;
    esac
}

status=0
for folder in base installation store stock transfer feed workflow controls ui app; do
    ok="$folder $(allowed "$folder")"
    for file in $(find "$folder" -name '*.cpp' -o -name '*.h'); do
        for target in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
            case " $ok " in
                *" $target "*) ;;
                *)
                    echo "$file includes $target/, which is above $folder/" >&2
                    status=1
                    ;;
            esac
        done
    done
done
exit $status
