#!/usr/bin/env bash
# Whole unattended runs side by side with rsync on the same generated trees, warm cache:
#   mirror: R1 into R2 (copy missing and newer files, delete extras) against rsync -a --delete R1/ R2/;
#   plan:   the planned actions and their scripts alone (-c -bat) against rsync -an --delete.
# Every run starts from the same pristine R2 (hyperfine --prepare restores it). Prints times and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=${WORK:-/tmp/fopa-bench-mirror}
files=${FILES:-100000}
runs=${RUNS:-5}
cmake --build "$build" --target folderpact >/dev/null

# The program reads its store beside itself: a private copy with a mirror profile.
mkdir -p "$work/bin" "$work/out"
cp "$build/folderpact" "$work/bin/folderpact"
printf '[mirror]\r\nisSaveDir=0\r\nisSaveALL=0\r\nBA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\n' >"$work/bin/fopa.ini"

# R1: files of 1 KiB in directories of 100. The pristine R2 lacks every tenth file, holds an older copy
# of every tenth (shifted by 5), and an extra file and directory per 100 files.
if [ ! -d "$work/r1" ]; then
    python3 - "$work" "$files" <<'PY'
import os, sys
work, files = sys.argv[1], int(sys.argv[2])
payload = b"x" * 1024
for i in range(files):
    d = f"d{i // 100:04d}"
    for side in ("r1", "r2base"):
        os.makedirs(os.path.join(work, side, d), exist_ok=True)
    p1 = os.path.join(work, "r1", d, f"f{i:06d}.dat")
    with open(p1, "wb") as f:
        f.write(payload)
    os.utime(p1, (1_600_000_000, 1_600_000_000))
    if i % 10 == 0:
        continue
    p2 = os.path.join(work, "r2base", d, f"f{i:06d}.dat")
    with open(p2, "wb") as f:
        f.write(payload if i % 10 != 5 else b"y" * 1024)
    t = 1_600_000_000 if i % 10 != 5 else 1_500_000_000
    os.utime(p2, (t, t))
    if i % 100 == 1:
        os.makedirs(os.path.join(work, "r2base", d, "extra"), exist_ok=True)
        with open(os.path.join(work, "r2base", d, "extra", "gone.dat"), "wb") as f:
            f.write(payload)
PY
fi

reset="rm -rf $work/r2 && cp -a $work/r2base $work/r2"
ours="$work/bin/folderpact -r1 $work/r1 -r2 $work/r2 -p mirror"
# Warm the cache and check the mirror once: after it, rsync has nothing left to change.
eval "$reset"
$ours -x -f -logok "$work/ok.log" -logbad "$work/bad.log" -q
left=$(rsync -ain --delete "$work/r1/" "$work/r2/" | wc -l)
echo "after our mirror, rsync would still change $left entries (0 expected)"

hyperfine --warmup 1 --runs "$runs" --prepare "$reset" --export-json /tmp/fopa-mirror.json \
    "$ours -x -f -q" \
    "rsync -a --delete $work/r1/ $work/r2/"
hyperfine --warmup 1 --runs "$runs" --prepare "$reset" --export-json /tmp/fopa-plan.json \
    "$ours -c -bat $work/out -q" \
    "rsync -an --delete $work/r1/ $work/r2/"
python3 - <<'PY'
import json
for name, path in (("mirror", "/tmp/fopa-mirror.json"), ("plan", "/tmp/fopa-plan.json")):
    r = json.load(open(path))["results"]
    ours, peer = r[0]["mean"], r[1]["mean"]
    print(f"{name}: folderpact {ours*1000:.0f} ms, rsync {peer*1000:.0f} ms, ratio {ours/peer:.2f} (goal <= 1.0)")
PY
