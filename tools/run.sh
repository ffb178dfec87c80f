#!/usr/bin/env bash
# Builds Folderpact (the program and, beside it, its window module) and starts it; arguments go to the
# program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel --target folderpact
exec build/folderpact "$@"
