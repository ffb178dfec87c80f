#!/usr/bin/env bash
# The habits CI keeps: every C++ file formatted by .clang-format, and clang-tidy's checks (.clang-tidy) clean
# over the program's sources and the tests', in parallel. Needs a build directory with compile_commands.json (tools/test.sh
# makes build/).
#   tools/lint.sh            both
#   tools/lint.sh --format   the format check alone
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}

# A check over no file passes for nothing: without git, or outside a checkout, the lint fails.
if ! sources=$(git ls-files '*.cpp' '*.h') || [ -z "$sources" ]; then
    echo "lint: cannot list the sources (git ls-files): nothing would be checked" >&2
    exit 1
fi
unformatted=()
while IFS= read -r file; do
    clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done <<< "$sources"
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted (clang-format -i FILE): %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "format: every file formatted"
[ "${1:-}" = "--format" ] && exit 0

[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first" >&2; exit 1; }
git ls-files 'app/*.cpp' 'cli/*.cpp' 'core/*.cpp' 'engine/*.cpp' 'platform/*.cpp' 'widgets/*.cpp' 'tests/*.cpp' |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null >/tmp/fopa-tidy.$$ || true
if grep -E "(warning|error):" /tmp/fopa-tidy.$$ >&2; then
    rm -f /tmp/fopa-tidy.$$
    exit 1
fi
rm -f /tmp/fopa-tidy.$$
echo "clang-tidy: no finding"
