#!/usr/bin/env bash
# Folderpact's unattended runs against peer tools on the same seeded trees, each job's commands run in turn
# round after round (hyperfine, one run each), medians and ratios in one table: a column for every processor
# of the machine and one pinned to two (taskset, both sides), warm cache, and a cold-cache row for each job
# where /proc/sys/vm/drop_caches can be written. Every job's output is checked against its peer's once.
#
#   bench/peers.sh                      100 000 files a tree, 100 B to 256 KiB, every job
#   bench/peers.sh --files 10000        smaller trees
#   bench/peers.sh --files 1000000      a million files a tree (4 KiB at most, or --max-size)
#   bench/peers.sh --cores 0,1          the pinned column on these processors (default 0,1; "" for none)
#   bench/peers.sh --jobs dups,plan     some jobs only (dups, cached, mirror, copy, plan); --rounds N (5)
#   bench/peers.sh --no-cold            no cold-cache rows
#
# Trees (bench_gentree): trees/r1, and the pristine trees/r2base without 10 % of R1's files, 5 % changed,
# 5 % of its own and a second copy of 5 % (duplicates); for the copy job a tree of tiny files (100 B to
# 4 KiB). They stay in $WORK (default /tmp/fopa-peers/FILES) for the next run, and are synced to the disk
# once written, so that no write-back of theirs runs beside a timed command.
#
# Jobs (ours: the built program run as `folderpact -r1 … -r2 … -p PROFILE`, its fopa.ini beside it):
#   dups    every group of duplicates (size and MD5) over both trees,   jdupes -r, jdupes -Q (no byte check),
#           planned, no digest cache                                    rdfind -dryrun, rmlint -T df
#   cached  the same search again with the digest cache of a first one  (ratio to dups)
#   mirror  R1 mirrored into a fresh copy of R2, executed               rsync -a --delete
#   copy    the tiny tree copied into an empty R2, executed             cp -a
#   plan    the mirror planned (scans and comparison)                   rsync -an --delete
# Checks: our groups against jdupes' (every file we pair is in one jdupes group with its partner, every file
# of a jdupes group is in our lines), the groups of jdupes -Q, rdfind and rmlint against jdupes', our plan
# against rsync -ani (the files it would copy or delete), the trees after mirror and copy by rsync -ainc.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
files=100000
max_size=""
cores="0,1"
rounds=5
jobs="dups,cached,mirror,copy,plan"
cold=1
seed=20261222
while [ $# -gt 0 ]; do
    case "$1" in
        --files) files=$2; shift 2 ;;
        --max-size) max_size=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --no-cold) cold=0; shift ;;
        *) echo "peers.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$max_size" ] || { [ "$files" -gt 100000 ] && max_size=4096 || max_size=262144; }
work=${WORK:-/tmp/fopa-peers/$files}
for tool in hyperfine jdupes rdfind rmlint rsync taskset python3; do
    command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (tools/setup.sh)" >&2; exit 2; }
done
cmake --build "$build" --target folderpact bench_gentree >/dev/null

trees=$work/trees
if [ ! -d "$trees/r1" ]; then
    echo "writing the trees into $work ..."
    "$build/bench/bench_gentree" "$trees" "$files" 100 "$max_size" "$seed"
    sync
fi
if [ ! -d "$work/tiny/r1" ]; then
    "$build/bench/bench_gentree" "$work/tiny" "$files" 100 4096 "$seed"
    sync
fi
r1=$trees/r1
r2base=$trees/r2base
r2=$work/r2
tiny=$work/tiny/r1
empty=$work/empty

# The program reads its store beside itself: a private copy with the jobs' profiles.
mkdir -p "$work/bin"
cp "$build/folderpact" "$build/folderpact-window.so" "$work/bin/"
{
    # Same-directory mode over both trees: each file is paired with the next of its group (DA.02 names
    # both, or the first when an earlier pair keeps it).
    printf '[dups]\r\nisSaveDir=0\r\nisSaveALL=0\r\ncbDblNom=0\r\ncbDblNomDiff=0\r\ncbDblRep=0\r\n'
    printf 'cbDblRepDiff=0\r\ncbDblTaille=1\r\ncbDblDate=0\r\ncbDblMD5=1\r\nDA=2\r\n'
    printf '[mirror]\r\nisSaveDir=0\r\nisSaveALL=0\r\nBA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\n'
    printf '[copy]\r\nisSaveDir=0\r\nisSaveALL=0\r\nBA=2\r\nEA=2\r\n'
} >"$work/bin/fopa.ini"
ours="$work/bin/folderpact"

# The trash (where a mirror sends what it deletes or replaces) and the runs' journals stay in the work
# directory, emptied before each run, never in the user's own.
# The digest cache too: emptied before every timed search but the cached one, which finds the first's.
export XDG_DATA_HOME="$work/xdg/data" XDG_STATE_HOME="$work/xdg/state" XDG_CACHE_HOME="$work/xdg/cache"
restore_r2="rm -rf $r2 $work/xdg && cp -a $r2base $r2 && sync"
restore_empty="rm -rf $empty $work/xdg && mkdir $empty && sync"
no_cache="rm -rf $work/xdg/cache"
fill_cache="rm -rf $work/xdg/cache && $ours -r1 $trees -r2 $trees -p dups -c -q >/dev/null 2>&1"
drop_caches=""
if [ "$cold" = 1 ] && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    drop_caches="sync && echo 3 >/proc/sys/vm/drop_caches"
fi

# One job: NAME PREPARE COMMAND... (the first command is ours), in each column: every processor, pinned,
# and cold (every processor, the page cache dropped before each run).
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
columns="all"
[ -z "$cores" ] || columns="$columns pinned"
[ -z "$drop_caches" ] || columns="$columns cold"
run_job() {
    local name=$1 prepare=$2
    shift 2
    local round i column pin before
    for column in $columns; do
        pin=""
        [ "$column" != pinned ] || pin="taskset -c $cores "
        before=${prepare:-true}
        [ "$column" != cold ] || before="$before && $drop_caches"
        for ((round = 1; round <= rounds; round++)); do
            i=0
            for command in "$@"; do
                hyperfine --runs 1 --style none --prepare "$before" \
                    --export-json "$results/$name.$column.$i.$round.json" "$pin$command" >/dev/null
                i=$((i + 1))
            done
        done
    done
    printf '%s\n' "$@" >"$results/$name.commands"
}

# Warm the cache, then check each job's output once against its peer's.
cat_tree() { find "$1" -type f -print0 | xargs -0 cat >/dev/null; }
cat_tree "$trees"
cat_tree "$tiny"
checks=$results/checks
: >"$checks"
check() {  # WHAT, then the command that prints nothing when all is well
    local what=$1 out
    shift
    out=$("$@" 2>&1 | head -5 || true)
    if [ -z "$out" ]; then
        echo "check: $what: same" >>"$checks"
    else
        { echo "check: $what: DIFFERS"; echo "$out" | sed 's/^/    /'; } >>"$checks"
    fi
}
eval "$restore_r2"
"$ours" -r1 "$r1" -r2 "$r2" -p mirror -x -f -q >/dev/null 2>&1 || true
# Directory times aside: a mirror keeps the times of the files it copies, not of the directories it makes.
check "mirror, tree after it (rsync -ainc)" rsync -ainc --delete --omit-dir-times "$r1/" "$r2/"
eval "$restore_empty"
"$ours" -r1 "$tiny" -r2 "$empty" -p copy -x -f -q >/dev/null 2>&1 || true
check "copy, tree after it (rsync -ainc)" rsync -ainc --omit-dir-times "$tiny/" "$empty/"
# Our plan: the files it copies into R2 and deletes from it, as rsync names them.
checker="python3 bench/peers_check.py"
check "plan, files copied and deleted (rsync -ani)" diff \
    <("$ours" -r1 "$r1" -r2 "$r2base" -p mirror -c -q 2>/dev/null | $checker plan-ours "$r1" "$r2base") \
    <(rsync -ani --delete "$r1/" "$r2base/" | $checker plan-rsync)
jdupes -r "$trees" | $checker groups >"$results/groups.jdupes"
check "dups, jdupes -Q against jdupes -r" diff "$results/groups.jdupes" <(jdupes -Q -r "$trees" 2>/dev/null | $checker groups)
rdfind -dryrun true -makeresultsfile true -outputname "$results/rdfind.txt" "$trees" >/dev/null
check "dups, rdfind against jdupes -r" diff "$results/groups.jdupes" <($checker groups-rdfind "$results/rdfind.txt")
check "dups, rmlint against jdupes -r" diff "$results/groups.jdupes" \
    <(rmlint -T df -o fdupes:stdout "$trees" 2>/dev/null | $checker groups)
rm -rf "$work/xdg/cache"
check "dups, our pairs against the groups of jdupes -r" \
    $checker pairs "$results/groups.jdupes" < <("$ours" -r1 "$trees" -r2 "$trees" -p dups -c -q 2>/dev/null)

IFS=, read -ra wanted <<<"$jobs"
for job in "${wanted[@]}"; do
    case "$job" in
        dups)
            run_job dups "$no_cache" \
                "$ours -r1 $trees -r2 $trees -p dups -c -q" \
                "jdupes -r $trees" \
                "jdupes -Q -r $trees 2>/dev/null" \
                "rdfind -dryrun true -makeresultsfile false $trees" \
                "rmlint -T df -o fdupes:stdout $trees >/dev/null" ;;
        cached)
            run_job cached "$fill_cache" \
                "$ours -r1 $trees -r2 $trees -p dups -c -q" ;;
        mirror)
            run_job mirror "$restore_r2" \
                "$ours -r1 $r1 -r2 $r2 -p mirror -x -f -q" \
                "rsync -a --delete $r1/ $r2/" ;;
        copy)
            run_job copy "$restore_empty" \
                "$ours -r1 $tiny -r2 $empty -p copy -x -f -q" \
                "cp -a $tiny/. $empty/" ;;
        plan)
            run_job plan "" \
                "$ours -r1 $r1 -r2 $r2base -p mirror -c -q" \
                "rsync -an --delete $r1/ $r2base/" ;;
        *) echo "peers.sh: unknown job $job" >&2; exit 2 ;;
    esac
done

# Memory: the engine's heap per inventory entry (one walk of R1), and the whole program's peak resident
# size over the entries of both trees, for a planned mirror.
cmake --build "$build" --target bench_walk >/dev/null
engine=$("$build/bench/bench_walk" walk "$r1" | sed -n 's/heap per entry: //p')
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rss_kb=$(peak_kb "$ours" -r1 "$r1" -r2 "$r2base" -p mirror -c -q)
entries=$(($(find "$r1" "$r2base" -mindepth 1 | wc -l)))
rm -rf "$work/xdg/cache"
dups_kb=$(peak_kb "$ours" -r1 "$trees" -r2 "$trees" -p dups -c -q)
jdupes_kb=$(peak_kb jdupes -r "$trees")
{
    echo "memory: engine $engine of heap an entry; whole program $((rss_kb * 1024 / entries)) bytes resident an entry" \
        "($((rss_kb / 1024)) MiB for $entries entries)"
    echo "memory of the duplicate search: folderpact $((dups_kb / 1024)) MiB, jdupes -r $((jdupes_kb / 1024)) MiB" \
        "(ratio $(python3 -c "print(f'{$dups_kb / $jdupes_kb:.2f}')"))"
} >"$results/memory"

python3 - "$results" "$files" "$cores" "$columns" "$(cat /proc/loadavg)" "${wanted[@]}" <<'PY'
import json, statistics, sys, os
results, files, cores, columns, load, jobs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].split(), sys.argv[5], sys.argv[6:]
titles = {"all": f"{os.cpu_count()} processors", "pinned": f"processors {cores}", "cold": "cold cache"}
print(f"\n{int(files):,} files a tree, medians of one-run rounds, warm cache unless cold; load at the end: {load}")
print("| job | command | " + " | ".join(f"{titles[c]} s | ours / this" for c in columns) + " |")
print("|---|---|" + "---|---|" * len(columns))

def median(job, column, i):
    times, r = [], 1
    while os.path.exists(f"{results}/{job}.{column}.{i}.{r}.json"):
        times += json.load(open(f"{results}/{job}.{column}.{i}.{r}.json"))["results"][0]["times"]
        r += 1
    return statistics.median(times) if times else None

first = {}
for job in jobs:
    commands = open(f"{results}/{job}.commands").read().splitlines()
    for i, command in enumerate(commands):
        tool = "folderpact" if i == 0 else " ".join(w for w in command.split()[:2] if not w.startswith("/"))
        cells = []
        for column in columns:
            m, ours = median(job, column, i), median(job, column, 0)
            if job == "dups" and i == 0: first[column] = m
            if job == "cached":
                ratio = f"{m / first[column]:.2f} of dups" if column in first and m else ""
            else:
                ratio = "" if i == 0 or not m else f"{ours / m:.2f}"
            cells.append(f"{m:.2f} | {ratio}" if m is not None else " | ")
        print(f"| {job} | {tool} | " + " | ".join(cells) + " |")
print(open(f"{results}/memory").read(), end="")
print(open(f"{results}/checks").read(), end="")
PY
rm -rf "$results"
