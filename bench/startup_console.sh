#!/usr/bin/env bash
# Start-up of an unattended run on an empty pair of trees: the console front end (no display: the program
# loads no toolkit library) against `true` (the cost of starting any process) and against the window on the
# offscreen platform (its module and Qt opened after start-up). OLD=<path> adds another build of the program,
# console and offscreen window (with OLD_MODULE=<path> when that build has a window module), side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=${WORK:-/tmp/fopa-bench-startup}
runs=${RUNS:-30}
cmake --build "$build" --target folderpact >/dev/null
mkdir -p "$work/bin" "$work/old" "$work/r1" "$work/r2"
cp "$build/folderpact" "$build/folderpact-window.so" "$work/bin/"
: >"$work/bin/fopa.ini"  # portable: the store beside the program
run="-r1 $work/r1 -r2 $work/r2 -c -q"
console="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
window="env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen"
names=("true" "console" "window (offscreen)")
commands=("true" "$console $work/bin/folderpact $run" "$window $work/bin/folderpact $run")
if [ -n "${OLD:-}" ]; then
    rm -f "$work/old/"*
    cp "$OLD" "$work/old/folderpact"
    [ -z "${OLD_MODULE:-}" ] || cp "$OLD_MODULE" "$work/old/folderpact-window.so"
    : >"$work/old/fopa.ini"
    names+=("old build: console" "old build: window (offscreen)")
    commands+=("$console $work/old/folderpact $run" "$window $work/old/folderpact $run")
fi
hyperfine -N --warmup 3 --runs "$runs" --export-json /tmp/fopa-startup.json "${commands[@]}" >/dev/null
# The shared libraries each run loads, as the dynamic loader logs them (at start-up and by dlopen); `env`
# runs each command so the log exists, and what env itself loaded before its exec is left out.
rm -rf "$work/ld"
for i in "${!commands[@]}"; do
    mkdir -p "$work/ld/$i"
    # shellcheck disable=SC2086 # the commands are words
    LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld/$i/log" env ${commands[$i]} >/dev/null 2>&1
done
python3 - "$work/ld" "${names[@]}" <<'PY'
import glob, json, os, sys
logs, names = sys.argv[1], sys.argv[2:]
def libraries(i):
    lines = "".join(open(f).read() for f in glob.glob(f"{logs}/{i}/log*")).splitlines()
    execs = [n for n, line in enumerate(lines)
             if "transferring control:" in line and os.path.basename(line.split()[-1]) == "env"]
    return sum("calling init:" in line for line in lines[execs[-1] + 1 if execs else 0:])
r = json.load(open("/tmp/fopa-startup.json"))["results"]
base = r[1]["mean"]
for i, (name, result) in enumerate(zip(names, r)):
    print(f"{name:32s} {result['mean']*1000:7.1f} ms ± {result['stddev']*1000:5.1f}   "
          f"({result['mean']/base:.2f} x console)   {libraries(i):3d} libraries loaded")
PY
