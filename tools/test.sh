#!/usr/bin/env bash
# Builds Folderpact and runs every test.
#   tools/test.sh            normal build in build/
#   tools/test.sh --sanitize AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   tools/test.sh --thread   ThreadSanitizer build in build-tsan/, and the suites whose code runs threads
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=(-DFOPA_WERROR=ON)
tests=()
case "${1:-}" in
--sanitize)
    dir=build-asan
    flags+=(-DFOPA_SANITIZE=ON -DFOPA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    ;;
--thread)
    dir=build-tsan
    flags+=(-DFOPA_TSAN=ON -DFOPA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    # The threads are the engine's and the layers' below it (the parallel loop, the walk's read-ahead, side by
    # side execution and undo, the journal's flusher), and the core, platform, engine and console suites run
    # them all. Left out: the window suites, whose only threads of their own are the engine's, run here
    # already, while Qt's threads synchronise through futexes the sanitizer cannot see and so report races
    # inside Qt; and the end-to-end suite, which runs the same engine in child programs (its window runs hit
    # the same reports). Md5.WholeFileBeyondFourGibibytes digests 4 GiB on one thread: minutes under the
    # sanitizer, for no thread at all.
    tests=(-L '^(core|platform|engine|cli)$' -E '^Md5\.WholeFileBeyondFourGibibytes$')
    ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" --parallel
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A race ends the test that shows it (exit status 66), with both stacks in its output.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 600 "${tests[@]}"
