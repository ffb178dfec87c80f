#!/usr/bin/env bash
# MD5 of a 1 GiB file by fileDigest, side by side with `openssl md5` on the same file, warm cache. Checks
# that both print the same digest, then prints both throughputs and their ratio (ours / openssl).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
file=${FILE:-/tmp/fopa-bench-md5.bin}
cmake --build "$build" --target bench_md5 >/dev/null
digester="$build/bench/bench_md5"
# Real blocks, not a sparse file: the read must cost what it costs on an ordinary file.
[ -f "$file" ] || head -c 1073741824 /dev/urandom > "$file"
size=$(stat -c %s "$file")
ours=$("$digester" digest "$file" | cut -d' ' -f1)
theirs=$(openssl md5 -r "$file" | cut -d' ' -f1)
if [ "$ours" != "$theirs" ]; then
    echo "digests differ: $ours (ours) vs $theirs (openssl)" >&2
    exit 1
fi
hyperfine --warmup 2 --runs 10 --export-json /tmp/fopa-md5.json \
    "$digester digest $file" \
    "openssl md5 $file"
SIZE=$size python3 - <<'PY'
import json, os
r = json.load(open('/tmp/fopa-md5.json'))['results']
size = int(os.environ['SIZE'])
ours, openssl = size / r[0]['mean'] / 1e6, size / r[1]['mean'] / 1e6
print(f"folderpact md5 {ours:.0f} MB/s, openssl md5 {openssl:.0f} MB/s, ratio {ours/openssl:.2f} (goal >= 0.9)")
PY
