// The cost of a filter on a scan: walks a tree alternately with no filter ("*.*") and with ten exclusion
// patterns of the kinds users type (names, folders at any depth, a relative path), ROUNDS times each, and
// prints the median of each and their ratio. Build the tree with `bench_walk generate DIR 100000`.
//
//   bench_filter DIR [ROUNDS] [-j N]     (-j 1: the sequential walk; default: one reading thread per core)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Filter.h"
#include "core/Func.h"

namespace {

constexpr const char* kTenExclusions =
    "*.*;!*.tmp;!*.bak;!~*;!*.swp;!Thumbs.db;!.git/;!node_modules/;!.cache/;!$RECYCLE.BIN/;"
    "!top_3/group_7/";

struct Walked {
    double ms = 0;
    long files = 0;
    long dirs = 0;
    std::size_t leftOut = 0;
};

Walked walk(const std::string& root, const fopa::Filter& filter, std::size_t workers) {
    fopa::ProgramState state;
    fopa::NoPump pump;
    fopa::WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    ctx.workers = workers;
    const auto start = std::chrono::steady_clock::now();
    fopa::walkTree(ctx, fopa::kWalkR1, root, filter, "", true, platform::kAttrAny);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return {std::chrono::duration<double, std::milli>(elapsed).count(), long(fopa::countOf(state.r1.files)),
            long(fopa::countOf(state.r1.dirs)), state.r1.leftOut.entries.size()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_filter DIR [ROUNDS] [-j N]\n");
        return 2;
    }
    const std::string root = argv[1];
    int rounds = 9;
    std::size_t workers = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "-j" && i + 1 < argc)
            workers = std::strtoul(argv[++i], nullptr, 10);
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    const fopa::Filter none("*.*");
    const fopa::Filter ten(kTenExclusions);
    walk(root, none, workers);  // the tree in the page cache before anything is timed
    std::vector<double> plain, filtered;
    Walked last{}, lastFiltered{};
    for (int i = 0; i < rounds; ++i) {
        last = walk(root, none, workers);
        plain.push_back(last.ms);
        lastFiltered = walk(root, ten, workers);
        filtered.push_back(lastFiltered.ms);
    }
    const double a = median(plain), b = median(filtered);
    std::printf("no filter:      %ld files, %ld directories, median %.1f ms over %d rounds\n", last.files,
                last.dirs, a, rounds);
    std::printf("ten exclusions: %ld files, %ld directories, %zu left out, median %.1f ms\n",
                lastFiltered.files, lastFiltered.dirs, lastFiltered.leftOut, b);
    std::printf("ratio: %.3f\n", b / a);
    return 0;
}
