#!/usr/bin/env bash
# Compiles the shared code (core, engine, cli) for Windows with MinGW-w64, without linking: a POSIX call or
# header that creeps into code above the platform layer fails here. The platform layer's POSIX half and the
# window are not compiled; each layer sees only the folders it may include, through the build's views.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$compiler" >/dev/null || { echo "windows-check: $compiler missing (tools/setup.sh installs it)" >&2; exit 1; }
# The layers' views of the tree, as the build made them (cmake/Layers.cmake): one rule for both.
views=${BUILD:-build}/layers
[ -d "$views/cli" ] || { echo "windows-check: no $views: configure first (tools/test.sh)" >&2; exit 1; }
# SQLite and xxHash are portable C that builds for Windows as it is; their headers are taken from the
# system, alone.
portable=$(mktemp -d)
trap 'rm -rf "$portable"' EXIT
ln -s /usr/include/sqlite3.h "$portable/sqlite3.h"
ln -s /usr/include/xxhash.h "$portable/xxhash.h"
failed=0
for layer in core engine cli; do
    find "$layer" -maxdepth 1 -name '*.cpp' -print0 |
        xargs -0 -P "$(nproc)" -I{} "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
            -I "$views/$layer" -isystem "$portable" {} || failed=1
done
[ "$failed" -eq 0 ] || { echo "windows-check: the shared code does not compile for Windows" >&2; exit 1; }
echo "windows-check: core, engine and cli compile for Windows"
