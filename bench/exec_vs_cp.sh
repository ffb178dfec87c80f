#!/usr/bin/env bash
# Executing a plan of copies into an empty directory, side by side with cp -a of the same files, warm
# cache: 20 000 small files, then one file of 1 GiB. Prints both times and their ratio for each.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
base=${BASE:-/tmp/fopa-bench-exec}
files=${FILES:-20000}
mebibytes=${MIB:-1024}
cmake --build "$build" --target bench_exec >/dev/null
exec_bench="$build/bench/bench_exec"
mkdir -p "$base"
[ -d "$base/small" ] || "$exec_bench" generate "$base/small" "$files"
[ -d "$base/big" ] || "$exec_bench" generate-big "$base/big" "$mebibytes"

compare() {  # name, source, runs
    local name=$1 source=$2 runs=$3 out=$base/out
    rm -rf "$out"
    "$exec_bench" run "$source" "$out"
    diff -r "$source" "$out" >/dev/null || { echo "the copy of $source differs" >&2; exit 1; }
    hyperfine --warmup 2 --runs "$runs" --prepare "rm -rf $out; sync" --export-json "/tmp/fopa-exec-$name.json" \
        "$exec_bench run $source $out -q" \
        "cp -a $source $out"
    rm -rf "$out"
    python3 - "$name" "/tmp/fopa-exec-$name.json" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
goal = {'small': 1.3, 'big': 1.1}[name]
r = json.load(open(path))['results']
ours, cp = r[0]['mean'], r[1]['mean']
print(f"{name}: folderpact {ours*1000:.1f} ms, cp -a {cp*1000:.1f} ms, ratio {ours/cp:.2f} (goal <= {goal})")
PY
}

compare small "$base/small" 15
compare big "$base/big" 8
