#!/usr/bin/env bash
# Start-up of the whole program with a profile store of 1 000, 10 000 and 100 000 profiles (50 keys each)
# beside it: the window is built, the store listed into the profile list, then the program quits (-q, no
# run asked). Then the same with one profile loaded from the command line (-p, -c against two empty
# directories). Warm cache; the times should grow linearly with the store.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=${WORK:-/tmp/fopa-bench-profiles}
runs=${RUNS:-5}
cmake --build "$build" --target folderpact >/dev/null
mkdir -p "$work/r1" "$work/r2"
for n in 1000 10000 100000; do
    mkdir -p "$work/$n"
    cp "$build/folderpact" "$build/folderpact-window.so" "$work/$n/"
    python3 - "$work/$n/fopa.ini" "$n" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
keys = ["isSaveDir", "isSaveALL"] + ["dir" + k for k in ("R1","R2","AB","AC","BB","CB","DB","DC","EB","FB","GB","GC")]
keys += ["EditFiltre1", "EditFiltre2", "CBSousDossier1", "CBSousDossier2", "cbListingR1", "cbListingR2",
         "cbRepScroll", "cbNRFRep", "cbFicScroll", "cbNRFFic", "cbStopRun", "cbDblNom", "cbDblNomDiff",
         "cbDblRep", "cbDblRepDiff", "cbDblTaille", "cbDblDate", "cbR1R2id", "cbDblMD5"]
keys += ["AA","AB","AC","BA","BB","CA","CB","DA","DB","DC","EA","EB","FA","FB","GA","GB","GC"]
with open(path, "w", newline="") as f:
    for i in range(n):
        f.write(f"[profil {i}]\r\n")
        for k in keys:
            v = "/home/user/" + k if k.startswith("dir") else ("*.*" if k.startswith("Edit") else "0")
            f.write(f"{k}={v}\r\n")
PY
    echo "== $n profiles ($(du -h "$work/$n/fopa.ini" | cut -f1) store)"
    hyperfine --warmup 1 --runs "$runs" -N --export-json "$work/$n.json" \
        "$work/$n/folderpact -q" \
        "$work/$n/folderpact -r1 $work/r1 -r2 $work/r2 -p 'profil $((n / 2))' -c -q"
done
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
print(f"{'profiles':>9} {'start-up':>10} {'us/profile':>10} {'load one':>10}")
for n in (1000, 10000, 100000):
    r = json.load(open(f"{work}/{n}.json"))["results"]
    start, load = r[0]["mean"], r[1]["mean"]
    print(f"{n:>9} {start*1000:>8.0f}ms {start*1e6/n:>10.1f} {load*1000:>8.0f}ms")
PY
