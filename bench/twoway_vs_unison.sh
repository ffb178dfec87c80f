#!/usr/bin/env bash
# Two-way runs side by side with unison -batch on the same trees, warm cache. Both start from one pair
# synchronised once (our state and unison's archive written by a first run of each, kept aside); before
# each timed run the trees are put back as they were then (rsync keeps the roots themselves, whose
# identity our state checks) and 5 % of the files are changed on each side, other files on each side:
#   changed:   the run that carries both sides' changes over;
#   unchanged: a second run with nothing changed.
# Prints times, ratios and the bytes our state takes per remembered entry.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=${WORK:-/tmp/fopa-bench-twoway}
files=${FILES:-100000}
runs=${RUNS:-3}
cmake --build "$build" --target folderpact >/dev/null

mkdir -p "$work/bin"
cp "$build/folderpact" "$build/folderpact-window.so" "$work/bin/"
# New and changed files go both ways, deletions since are carried over; the trash is off, as unison keeps
# no copy of what it replaces either.
interface='EditFiltre1=*.*\r\nEditFiltre2=*.*\r\nCBSousDossier1=1\r\nCBSousDossier2=1\r\ncbStopRun=0\r\ncbTrash=0\r\n'
choices='BA=2\r\nCA=2\r\nEA=2\r\nFA=2\r\nGA=8\r\nHA=1\r\ncbSynchro=1\r\nedLimiteSuppr=50\r\n'
printf "[twoway]\r\nisSaveDir=0\r\nisSaveALL=1\r\n$interface$choices" >"$work/bin/fopa.ini"
export XDG_DATA_HOME="$work/xdg/data" XDG_STATE_HOME="$work/xdg/state" UNISON="$work/unison"

if [ ! -d "$work/base" ]; then
    python3 - "$work/base" "$files" <<'PY'
import os, sys
base, files = sys.argv[1], int(sys.argv[2])
payload = b"x" * 1024
for i in range(files):
    d = os.path.join(base, f"d{i // 100:04d}")
    os.makedirs(d, exist_ok=True)
    p = os.path.join(d, f"f{i:06d}.dat")
    with open(p, "wb") as f:
        f.write(payload)
    os.utime(p, (1_600_000_000, 1_600_000_000))
PY
fi
restore="rsync -a --delete $work/base/ $work/r1/ && rsync -a --delete $work/base/ $work/r2/"
mkdir -p "$work/r1" "$work/r2"
eval "$restore"

ours="$work/bin/folderpact -r1 $work/r1 -r2 $work/r2 -p twoway -x -f -q"
theirs="unison $work/r1 $work/r2 -batch -silent -times"
# The first runs: each tool remembers the pair as synchronised; their memories are kept aside.
rm -rf "$work/xdg" "$work/unison" "$work/kept"
$ours
$theirs
mkdir -p "$work/kept"
cp -a "$work/xdg" "$work/kept/xdg"
cp -a "$work/unison" "$work/kept/unison"

# 5 % of the files changed in R1, another 5 % in R2: new content, same size, a later time.
change=$(
    cat <<PY
import os
for side, first in (("r1", 0), ("r2", 10)):
    for i in range(first, $files, 20):
        p = os.path.join("$work", side, f"d{i // 100:04d}", f"f{i:06d}.dat")
        with open(p, "wb") as f:
            f.write(side.encode() * 512)
        os.utime(p, (1_700_000_000, 1_700_000_000))
PY
)
memories="rm -rf $work/xdg $work/unison && cp -a $work/kept/xdg $work/xdg && cp -a $work/kept/unison $work/unison"
prepareChanged="$restore && $memories && python3 -c '$change' && sync"
prepareSame="$restore && $memories && sync"

# Checked once: after our run both trees hold the same files, the changes of both sides in them.
eval "$prepareChanged"
$ours
left=$(rsync -ain --delete "$work/r1/" "$work/r2/" | wc -l)
echo "after our two-way run, R1 and R2 differ in $left entries (0 expected)"

hyperfine --warmup 1 --runs "$runs" --prepare "$prepareChanged" --export-json "$work/changed.json" "$ours" "$theirs"
hyperfine --warmup 1 --runs "$runs" --prepare "$prepareSame" --export-json "$work/same.json" "$ours" "$theirs"
db=$(ls "$work/kept/xdg/state/folderpact/"sync-*.db)
entries=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select count(*) from entries').fetchone()[0])" "$db")
python3 - "$work" "$(stat -c %s "$db")" "$entries" <<'PY'
import json, sys
work, size, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for name, what in (("changed", "5 % changed on each side"), ("same", "nothing changed")):
    ours, theirs = (r["mean"] for r in json.load(open(f"{work}/{name}.json"))["results"])
    print(f"{what}: folderpact {ours*1000:.0f} ms, unison {theirs*1000:.0f} ms, ratio {ours/theirs:.2f} "
          "(goal <= 0.5)")
print(f"state: {size} bytes for {entries} entries, {size/entries:.0f} bytes per entry "
      "(as the first run leaves it; a run that changes entries keeps the state before it beside for an undo)")
PY
