#!/usr/bin/env bash
# Start-up of an unattended run on an empty pair of trees: the console front end (no display, no toolkit)
# against `true` (the cost of starting any process) and against the window on the offscreen platform (what an
# unattended run cost before the console existed; OLD=<path> compares with another build of the program).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=${WORK:-/tmp/fopa-bench-startup}
runs=${RUNS:-30}
cmake --build "$build" --target folderpact >/dev/null
mkdir -p "$work/bin" "$work/r1" "$work/r2"
cp "$build/folderpact" "$work/bin/folderpact"
: >"$work/bin/fopa.ini"  # portable: the store beside the program
run="-r1 $work/r1 -r2 $work/r2 -c -q"
commands=("true"
    "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $work/bin/folderpact $run"
    "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen $work/bin/folderpact $run")
if [ -n "${OLD:-}" ]; then
    cp "$OLD" "$work/bin/folderpact-old"
    commands+=("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $work/bin/folderpact-old $run")
fi
hyperfine -N --warmup 3 --runs "$runs" --export-json /tmp/fopa-startup.json "${commands[@]}" >/dev/null
python3 - <<'PY'
import json
r = json.load(open("/tmp/fopa-startup.json"))["results"]
names = ["true", "console", "window (offscreen)", "old build (offscreen window)"]
base = r[1]["mean"]
for name, result in zip(names, r):
    print(f"{name:32s} {result['mean']*1000:7.1f} ms ± {result['stddev']*1000:5.1f}   ({result['mean']/base:.2f} x console)")
PY
