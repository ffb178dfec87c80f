// Walks a tree into an inventory. `bench_walk generate DIR [FILES]` builds a tree of FILES files (about one
// directory per 20 files, three levels deep); `bench_walk walk DIR [-j N]` walks it once (with N reading
// threads; 1 is the sequential walk) and prints the time, the entry counts and the heap bytes per entry.
// `bench_walk deep DIR LEVELS` builds a chain of LEVELS empty directories and removes it with the
// empty-directory removal (run it under `ulimit -n 64`: the walk keeps no descriptor and no stack frame per
// level).
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Func.h"

namespace {

void writeFile(const std::string& path, std::size_t size) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string content(size, 'x');
    if (write(fd, content.data(), content.size()) < 0) std::perror("write");
    close(fd);
}

int generate(const std::string& root, int files) {
    const int dirs = files / 20;
    mkdir(root.c_str(), 0755);
    for (int d = 0; d < dirs; ++d) {
        // Three levels: 20 top directories, each with sub-directories holding the files.
        std::string top = root + "/top_" + std::to_string(d % 20);
        std::string mid = top + "/group_" + std::to_string((d / 20) % 25);
        std::string leaf = mid + "/folder_" + std::to_string(d);
        mkdir(top.c_str(), 0755);
        mkdir(mid.c_str(), 0755);
        mkdir(leaf.c_str(), 0755);
        for (int f = 0; f < 20; ++f)
            writeFile(leaf + "/document_" + std::to_string(f) + ".dat", f * 13);
    }
    std::printf("generated %d files in %d leaf directories under %s\n", dirs * 20, dirs, root.c_str());
    return 0;
}

// Bytes in use from malloc: its heap, and the large blocks (as the entries' arena blocks) it maps apart.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Watches the walk as the window does, at the window's rate, and keeps only the count of what it was told.
struct CountedProgress final : fopa::ScanProgress {
    long told = 0;
    void scanProgress(std::int64_t, const std::string&) override { ++told; }
};

int walk(const std::string& root, bool quiet, std::size_t workers) {
    fopa::ProgramState state;
    fopa::NoPump pump;
    CountedProgress progress;
    fopa::WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    ctx.workers = workers;
    ctx.progress = &progress;
    const std::size_t heapBefore = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    fopa::walkTree(ctx, fopa::kWalkR1, root, "*.*", "", true, platform::kAttrAny);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::size_t heapAfter = heapInUse();
    const long entries = fopa::countOf(state.r1.files) + fopa::countOf(state.r1.dirs);
    if (!quiet) {
        std::printf("walked %ld files and %ld directories in %.1f ms\n", long(fopa::countOf(state.r1.files)),
                    long(fopa::countOf(state.r1.dirs)),
                    std::chrono::duration<double, std::milli>(elapsed).count());
        std::printf("heap per entry: %.0f bytes\n", entries ? double(heapAfter - heapBefore) / entries : 0.0);
        std::printf("progress told %ld times\n", progress.told);
    }
    return ctx.report.rootFailed ? 1 : 0;
}

// Counts the removal lines without keeping them: at this depth each names a path of LEVELS components.
struct CountedRemovals final : fopa::ExecReport {
    long count = 0;
    void setCurrentAction(const std::string&) override {}
    void addSuccess(const std::string&) override { ++count; }
    bool addFailure(const std::string&) override { return true; }
};

int deep(const std::string& root, long levels) {
    mkdir(root.c_str(), 0755);
    int fd = open(root.c_str(), O_DIRECTORY | O_RDONLY);
    for (long i = 0; i < levels && fd >= 0; ++i) {
        if (mkdirat(fd, "d", 0755) != 0 && errno != EEXIST) break;
        const int next = openat(fd, "d", O_DIRECTORY | O_RDONLY);
        close(fd);
        fd = next;
    }
    if (fd < 0) {
        std::perror("building the chain");
        return 1;
    }
    close(fd);
    fopa::ProgramState state;
    fopa::NoPump pump;
    CountedRemovals removals;
    fopa::WalkContext ctx{state, pump, platform::systemFileOps(), &removals, {}};
    const auto start = std::chrono::steady_clock::now();
    fopa::walkTree(ctx, fopa::kWalkRemoveEmpty, root, "*.*", root, true, platform::kAttrAny);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("removed %ld of %ld nested directories in %.1f ms, %zu unreadable\n", removals.count, levels,
                std::chrono::duration<double, std::milli>(elapsed).count(), ctx.report.unreadableDirs.size());
    return removals.count == levels ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "generate")
        return generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 100000);
    if (argc >= 3 && std::string(argv[1]) == "walk") {
        // -q: no output; -j N: N reading threads (1: the sequential walk; default: one per core).
        bool quiet = false;
        std::size_t workers = 0;
        for (int i = 3; i < argc; ++i) {
            if (std::string(argv[i]) == "-q") quiet = true;
            if (std::string(argv[i]) == "-j" && i + 1 < argc) workers = std::strtoul(argv[++i], nullptr, 10);
        }
        return walk(argv[2], quiet, workers);
    }
    if (argc >= 4 && std::string(argv[1]) == "deep") return deep(argv[2], std::atol(argv[3]));
    std::fprintf(stderr,
                 "usage: bench_walk generate DIR [FILES] | bench_walk walk DIR [-q] [-j N] | bench_walk deep "
                 "DIR LEVELS\n");
    return 2;
}
