#!/usr/bin/env bash
# Folderpact's unattended runs against peer tools on the same seeded trees, warm cache, each job's commands
# run in turn round after round (hyperfine, one run each), medians and ratios in one table.
#
#   bench/peers.sh                      100 000 files a tree, 100 B to 256 KiB, every job
#   bench/peers.sh --files 10000        smaller trees
#   bench/peers.sh --files 1000000      a million files a tree (4 KiB at most, or --max-size)
#   bench/peers.sh --cores 0,1          every command limited to these processors (taskset)
#   bench/peers.sh --jobs dups,plan     some jobs only (dups, mirror, copy, plan); --rounds N (5)
#
# Trees (bench_gentree): R1, and the pristine R2 without 10 % of R1's files, 5 % changed, 5 % of its own and
# a second copy of 5 % (duplicates); for the copy job a tree of tiny files (100 B to 4 KiB). They stay in
# $WORK (default /tmp/fopa-peers/FILES) for the next run.
#
# Jobs (ours: the built program run as `folderpact -r1 … -r2 … -p PROFILE`, its fopa.ini beside it):
#   dups    duplicates by size and MD5 over R1 and R2, planned     jdupes -r, rdfind -dryrun, fdupes -r
#   mirror  R1 mirrored into a fresh copy of R2, executed          rsync -a --delete
#   copy    the tiny tree copied into an empty R2, executed        cp -a
#   plan    the mirror planned (scans and comparison)              rsync -an --delete
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
files=100000
max_size=""
cores=""
rounds=5
jobs="dups,mirror,copy,plan"
seed=20261222
while [ $# -gt 0 ]; do
    case "$1" in
        --files) files=$2; shift 2 ;;
        --max-size) max_size=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        *) echo "peers.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$max_size" ] || { [ "$files" -gt 100000 ] && max_size=4096 || max_size=262144; }
work=${WORK:-/tmp/fopa-peers/$files}
for tool in hyperfine jdupes rdfind fdupes rsync taskset python3; do
    command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (tools/setup.sh)" >&2; exit 2; }
done
cmake --build "$build" --target folderpact bench_gentree >/dev/null

if [ ! -d "$work/r1" ]; then
    echo "writing the trees into $work ..."
    "$build/bench/bench_gentree" "$work" "$files" 100 "$max_size" "$seed"
fi
if [ ! -d "$work/tiny/r1" ]; then
    "$build/bench/bench_gentree" "$work/tiny" "$files" 100 4096 "$seed"
fi
r1=$work/r1
r2base=$work/r2base
r2=$work/r2
tiny=$work/tiny/r1
empty=$work/empty

# The program reads its store beside itself: a private copy with the jobs' profiles.
mkdir -p "$work/bin"
cp "$build/folderpact" "$build/folderpact-window.so" "$work/bin/"
{
    printf '[dups]\r\nisSaveDir=0\r\nisSaveALL=0\r\ncbDblNom=0\r\ncbDblNomDiff=0\r\ncbDblRep=0\r\n'
    printf 'cbDblRepDiff=0\r\ncbDblTaille=1\r\ncbDblDate=0\r\ncbDblMD5=1\r\nDA=3\r\n'
    printf '[mirror]\r\nisSaveDir=0\r\nisSaveALL=0\r\nBA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\n'
    printf '[copy]\r\nisSaveDir=0\r\nisSaveALL=0\r\nBA=2\r\nEA=2\r\n'
} >"$work/bin/fopa.ini"
ours="$work/bin/folderpact"
pin=""
[ -z "$cores" ] || pin="taskset -c $cores "

# The trash (where a mirror sends what it deletes or replaces) and the runs' journals stay in the work
# directory, emptied before each run, never in the user's own.
export XDG_DATA_HOME="$work/xdg/data" XDG_STATE_HOME="$work/xdg/state"
restore_r2="rm -rf $r2 $work/xdg && cp -a $r2base $r2"
restore_empty="rm -rf $empty && mkdir $empty"

# One job: NAME PREPARE COMMAND... (the first command is ours).
results=$(mktemp -d)
run_job() {
    local name=$1 prepare=$2
    shift 2
    local round i
    for ((round = 1; round <= rounds; round++)); do
        i=0
        for command in "$@"; do
            hyperfine --runs 1 --style none --prepare "${prepare:-true}" \
                --export-json "$results/$name.$i.$round.json" "$pin$command" >/dev/null
            i=$((i + 1))
        done
    done
    printf '%s\n' "$@" >"$results/$name.commands"
}

# Warm the cache, and check once that our mirror leaves nothing for rsync to do (directory times aside:
# a mirror keeps the times of the files it copies, not of the directories it creates).
cat_tree() { find "$1" -type f -print0 | xargs -0 cat >/dev/null; }
cat_tree "$r1"
cat_tree "$r2base"
cat_tree "$tiny"
eval "$restore_r2"
"$ours" -r1 "$r1" -r2 "$r2" -p mirror -x -f -q >/dev/null 2>&1 || true
left=$(rsync -ain --delete --omit-dir-times "$r1/" "$r2/" | wc -l)
echo "after our mirror, rsync would still change $left entries (0 expected)"

IFS=, read -ra wanted <<<"$jobs"
for job in "${wanted[@]}"; do
    case "$job" in
        dups)
            run_job dups "" \
                "$ours -r1 $r1 -r2 $r2base -p dups -c -q" \
                "jdupes -r $r1 $r2base" \
                "rdfind -dryrun true -makeresultsfile false $r1 $r2base" \
                "fdupes -r $r1 $r2base" ;;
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
rss_kb=$(/usr/bin/time -f %M "$ours" -r1 "$r1" -r2 "$r2base" -p mirror -c -q 2>&1 >/dev/null | tail -1)
entries=$(($(find "$r1" "$r2base" -mindepth 1 | wc -l)))
echo "memory: engine $engine of heap an entry; whole program $((rss_kb * 1024 / entries)) bytes resident an entry" \
    "($((rss_kb / 1024)) MiB for $entries entries)" >"$results/memory"

python3 - "$results" "$files" "$cores" "${wanted[@]}" <<'PY'
import json, statistics, sys, os
results, files, cores, jobs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
print(f"\n{int(files):,} files a tree" + (f", processors {cores}" if cores else f", {os.cpu_count()} processors")
      + ", medians of one-run rounds, warm cache")
print("| job | command | median s | ours / this |")
print("|---|---|---|---|")
for job in jobs:
    commands = open(f"{results}/{job}.commands").read().splitlines()
    medians = []
    for i, _ in enumerate(commands):
        times = []
        r = 1
        while os.path.exists(f"{results}/{job}.{i}.{r}.json"):
            times += json.load(open(f"{results}/{job}.{i}.{r}.json"))["results"][0]["times"]
            r += 1
        medians.append(statistics.median(times))
    for i, command in enumerate(commands):
        tool = "folderpact" if i == 0 else command.split()[0]
        ratio = "" if i == 0 else f"{medians[0] / medians[i]:.2f}"
        print(f"| {job} | {tool} | {medians[i]:.2f} | {ratio} |")
print(open(f"{results}/memory").read(), end="")
PY
rm -rf "$results"
