#!/usr/bin/env bash
# Whole unattended runs side by side with rsync on the same generated trees, warm cache:
#   mirror: R1 into R2 (copy missing and newer files, delete extras) against rsync -a --delete R1/ R2/,
#           with the trash on (the default: deleted and replaced files go to the trash) and off;
#           and with the failure prompt on (no -f) against -f;
#   undo:   the undo of that mirror (-undo) against the mirror itself;
#   plan:   the planned actions and their scripts alone (-c -bat) against rsync -an --delete.
# Every run starts from the same pristine R2 (hyperfine --prepare restores it, and empties the trash and the
# journals, which live in the work directory). Prints times and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=${WORK:-/tmp/fopa-bench-mirror}
files=${FILES:-100000}
runs=${RUNS:-5}
cmake --build "$build" --target folderpact >/dev/null

# The program reads its store beside itself: a private copy with a mirror profile.
mkdir -p "$work/bin" "$work/out"
cp "$build/folderpact" "$build/folderpact-window.so" "$work/bin/"
# "mirror" keeps the interface as it starts (trash on); "mirrornotrash" saves the interface with it off.
interface='EditFiltre1=*.*\r\nEditFiltre2=*.*\r\nCBSousDossier1=1\r\nCBSousDossier2=1\r\ncbStopRun=0\r\ncbTrash=0\r\n'
choices='BA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\n'
printf "[mirror]\r\nisSaveDir=0\r\nisSaveALL=0\r\n$choices[mirrornotrash]\r\nisSaveDir=0\r\nisSaveALL=1\r\n$interface$choices" \
    >"$work/bin/fopa.ini"
# The trash of the home's volume and the journals, kept out of the user's own.
export XDG_DATA_HOME="$work/xdg/data" XDG_STATE_HOME="$work/xdg/state"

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

# Written to the disk before each run, so that no run pays for the writing the one before it left.
reset="rm -rf $work/r2 $work/xdg && cp -a $work/r2base $work/r2 && sync"
ours="$work/bin/folderpact -r1 $work/r1 -r2 $work/r2 -p mirror"
oursNoTrash="$work/bin/folderpact -r1 $work/r1 -r2 $work/r2 -p mirrornotrash"
# Warm the cache and check the mirror once: after it, rsync has nothing left to change.
eval "$reset"
$ours -x -f -logok "$work/ok.log" -logbad "$work/bad.log" -q
left=$(rsync -ain --delete "$work/r1/" "$work/r2/" | wc -l)
echo "after our mirror, rsync would still change $left entries (0 expected)"

# The undo puts R2 back as it was: checked once against the pristine copy (names, bytes, times and modes of
# files and directories alike: the undo gives directories their times back).
eval "$reset"
$ours -x -f -q
$work/bin/folderpact -undo -f -q
left=$(rsync -ain --delete "$work/r2base/" "$work/r2/" | wc -l)
echo "after the undo of our mirror, R2 differs from the pristine R2 in $left entries (0 expected)"

hyperfine --warmup 1 --runs "$runs" --prepare "$reset" --export-json "$work/mirror.json" \
    "$ours -x -f -q" \
    "$oursNoTrash -x -f -q" \
    "rsync -a --delete $work/r1/ $work/r2/" \
    "$ours -x -q" \
    "$oursNoTrash -x -q"
hyperfine --warmup 1 --runs "$runs" --prepare "$reset && $ours -x -f -q && sync" --export-json "$work/undo.json" \
    "$work/bin/folderpact -undo -f -q"
hyperfine --warmup 1 --runs "$runs" --prepare "$reset" --export-json "$work/plan.json" \
    "$ours -c -bat $work/out -q" \
    "rsync -an --delete $work/r1/ $work/r2/"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
mirror = json.load(open(f"{work}/mirror.json"))["results"]
trash, notrash, rsync, prompt, promptNoTrash = (r["mean"] for r in mirror)
print(f"mirror, trash on:  folderpact {trash*1000:.0f} ms, rsync {rsync*1000:.0f} ms, ratio {trash/rsync:.2f}")
print(f"mirror, trash off: folderpact {notrash*1000:.0f} ms, rsync {rsync*1000:.0f} ms, ratio {notrash/rsync:.2f}")
print(f"trash on / trash off: {trash/notrash:.3f} (goal <= 1.10)")
# Without -f a failure may be answered No: entries run ahead of an unfinished one only where they can be
# taken back (always with the trash; without it, deletions and replacements wait their turn).
print(f"failure prompt on / -f, trash on: {prompt/trash:.3f}, trash off: {promptNoTrash/notrash:.3f} "
      "(goal <= 1.10)")
undo = json.load(open(f"{work}/undo.json"))["results"][0]["mean"]
print(f"undo of the mirror: {undo*1000:.0f} ms, the mirror {trash*1000:.0f} ms, ratio {undo/trash:.2f}")
plan = json.load(open(f"{work}/plan.json"))["results"]
print(f"plan: folderpact {plan[0]['mean']*1000:.0f} ms, rsync {plan[1]['mean']*1000:.0f} ms, "
      f"ratio {plan[0]['mean']/plan[1]['mean']:.2f} (goal <= 1.0)")
PY
