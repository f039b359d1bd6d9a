#!/bin/sh
# Fails when a C++ source file is not formatted by the repository's .clang-format.
set -eu
cd "$(dirname "$0")/.."
find base installation store stock transfer feed workflow controls ui app tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
