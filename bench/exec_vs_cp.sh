#!/usr/bin/env bash
# Executing a plan of copies into an empty directory, side by side with cp -a of the same files, warm
# cache: 20 000 small files, one file of 1 GiB, and a sparse file of 2 GiB holding 12 KiB of data (against
# cp -a --sparse=always, with the blocks each copy takes). Prints both times and their ratio for each.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
base=${BASE:-/tmp/fopa-bench-exec}
files=${FILES:-20000}
mebibytes=${MIB:-1024}
sparse_mebibytes=${SPARSE_MIB:-2048}
cmake --build "$build" --target bench_exec >/dev/null
exec_bench="$build/bench/bench_exec"
mkdir -p "$base"
[ -d "$base/small" ] || "$exec_bench" generate "$base/small" "$files"
[ -d "$base/big" ] || "$exec_bench" generate-big "$base/big" "$mebibytes"
[ -d "$base/sparse" ] || "$exec_bench" generate-sparse "$base/sparse" "$sparse_mebibytes"

compare() {  # name, source, runs, peer command
    local name=$1 source=$2 runs=$3 peer=$4 out=$base/out
    rm -rf "$out"
    "$exec_bench" run "$source" "$out"
    diff -r "$source" "$out" >/dev/null || { echo "the copy of $source differs" >&2; exit 1; }
    local ours_blocks
    ours_blocks=$(du -s --block-size=1K "$out" | cut -f1)
    rm -rf "$out"
    $peer "$source" "$out"
    local peer_blocks
    peer_blocks=$(du -s --block-size=1K "$out" | cut -f1)
    hyperfine --warmup 2 --runs "$runs" --prepare "rm -rf $out; sync" --export-json "/tmp/fopa-exec-$name.json" \
        "$exec_bench run $source $out -q" \
        "$peer $source $out"
    rm -rf "$out"
    python3 - "$name" "/tmp/fopa-exec-$name.json" "$ours_blocks" "$peer_blocks" "$peer" <<'PY'
import json, sys
name, path, ours_kb, peer_kb, peer = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
goal = {'small': 1.2, 'big': 1.1, 'sparse': 1.1}[name]
r = json.load(open(path))['results']
ours, cp = r[0]['mean'], r[1]['mean']
print(f"{name}: folderpact {ours*1000:.1f} ms ({ours_kb} KiB on disk), {peer} {cp*1000:.1f} ms "
      f"({peer_kb} KiB on disk), ratio {ours/cp:.2f} (goal <= {goal})")
PY
}

compare small "$base/small" 15 "cp -a"
compare big "$base/big" 8 "cp -a"
compare sparse "$base/sparse" 8 "cp -a --sparse=always"
