#!/usr/bin/env bash
# Walking a generated tree of 100 000 files into an inventory, side by side with find on the same tree,
# warm cache: with the pool of reading threads (one per core) and sequentially (-j 1). Prints the times,
# the ratios to find and the heap bytes per inventory entry.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
tree=${TREE:-/tmp/fopa-bench-walk}
files=${FILES:-100000}
cmake --build "$build" --target bench_walk >/dev/null
walker="$build/bench/bench_walk"
[ -d "$tree" ] || "$walker" generate "$tree" "$files"
"$walker" walk "$tree"
hyperfine --warmup 3 --runs 15 --export-json /tmp/fopa-walk.json \
    "$walker walk $tree -q" \
    "$walker walk $tree -q -j 1" \
    "find $tree -printf '%s %T@ %p\n' > /dev/null"
python3 - <<'PY'
import json
r = json.load(open('/tmp/fopa-walk.json'))['results']
ours, sequential, find = r[0]['mean'], r[1]['mean'], r[2]['mean']
print(f"folderpact walk {ours*1000:.1f} ms (sequential {sequential*1000:.1f} ms), find {find*1000:.1f} ms, "
      f"ratio {ours/find:.2f} (sequential {sequential/find:.2f}; goal <= 1.2)")
PY
