// Executes a plan of copies, as "Tout Executer" does after a search that found a whole tree missing on the
// other side: one creation per directory, one copy per file.
//   bench_exec generate DIR [FILES]     a tree of FILES small files (about 20 per directory)
//   bench_exec generate-big DIR [MIB]   one file of MIB mebibytes
//   bench_exec generate-sparse DIR [MIB] one file of MIB mebibytes holding three 4 KiB blocks of data
//   bench_exec run SOURCE TARGET [-q]   scans SOURCE, plans TARGET as its copy, executes the plan
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Func.h"
#include "engine/TabAction.h"

namespace {

void writeFile(const std::string& path, const std::string& content) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    close(fd);
}

int generate(const std::string& root, int files) {
    mkdir(root.c_str(), 0755);
    int written = 0;
    for (int d = 0; written < files; ++d) {
        const std::string top = root + "/top_" + std::to_string(d % 10);
        const std::string leaf = top + "/folder_" + std::to_string(d);
        mkdir(top.c_str(), 0755);
        mkdir(leaf.c_str(), 0755);
        for (int f = 0; f < 20 && written < files; ++f, ++written)
            writeFile(leaf + "/document_" + std::to_string(f) + ".dat",
                      std::string((written * 97) % 8192, 'x'));
    }
    std::printf("generated %d files under %s\n", written, root.c_str());
    return 0;
}

int generateBig(const std::string& root, long mebibytes) {
    mkdir(root.c_str(), 0755);
    const std::string path = root + "/big.bin";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    std::string chunk(std::size_t{1} << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 131 + i / 977);
    for (long i = 0; i < mebibytes; ++i)
        if (fd < 0 || write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
            std::perror(path.c_str());
            return 1;
        }
    close(fd);
    std::printf("generated %s, %ld MiB\n", path.c_str(), mebibytes);
    return 0;
}

int generateSparse(const std::string& root, long mebibytes) {
    mkdir(root.c_str(), 0755);
    const std::string path = root + "/sparse.bin";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    const off_t size = static_cast<off_t>(mebibytes) << 20;
    const std::string block(4096, 'd');
    for (const off_t at : {off_t{0}, size / 2, size - 4096})
        if (fd < 0 || pwrite(fd, block.data(), block.size(), at) != static_cast<ssize_t>(block.size())) {
            std::perror(path.c_str());
            return 1;
        }
    close(fd);
    std::printf("generated %s, %ld MiB with 12 KiB of data\n", path.c_str(), mebibytes);
    return 0;
}

// Keeps the lines as the memos would, so the cost of building them counts.
struct MemoReport : fopa::ExecReport {
    std::string caption;
    std::vector<std::string> ok;
    std::vector<std::string> bad;
    void setCurrentAction(const std::string& text) override { caption = text; }
    void addSuccess(const std::string& line) override { ok.push_back(line); }
    bool addFailure(const std::string& line) override {
        bad.push_back(line);
        return true;
    }
};

// The target tree as the plan of a one-way backup into an empty directory.
void planCopyOf(const fopa::Inventory& source, const std::string& from, const std::string& to,
                fopa::ActionLists& lists) {
    fopa::addAction(lists, lists.actList1, fopa::ACT_MKDIR, to, "", 0);
    for (const fopa::rep* dir = source.dirs; dir; dir = dir->next)
        fopa::addAction(lists, lists.actList1, fopa::ACT_MKDIR, to + dir->path + "/" + dir->name, "", 0,
                        to.size());
    for (const fopa::fic* file = source.files; file; file = file->next) {
        const std::string relative = file->path + "/" + file->name;
        fopa::addAction(lists, lists.actList2, fopa::ACT_COPY, from + relative, to + relative, file->size,
                        from.size(), to.size());
    }
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int run(const std::string& source, const std::string& target, bool quiet) {
    fopa::ProgramState state;
    fopa::NoPump pump;
    platform::FileOps& ops = platform::systemFileOps();
    const auto start = std::chrono::steady_clock::now();
    fopa::WalkContext ctx{state, pump, ops, nullptr, {}};
    fopa::walkTree(ctx, fopa::kWalkR1, source, "*.*", "", true, platform::kAttrAny);
    planCopyOf(state.r1, source, target, state.actions);
    const double planned = millisecondsSince(start);
    MemoReport report;
    // FOPA_EXEC_WORKERS=1 runs the entries one after the other, for comparison.
    const char* workers = std::getenv("FOPA_EXEC_WORKERS");
    fopa::runAll(state.actions, ops, report, pump,
                 workers ? static_cast<unsigned>(std::atoi(workers)) : fopa::defaultExecutionWorkers());
    const double total = millisecondsSince(start);
    if (!quiet)
        std::printf(
            "scanned and planned %d creations and %d copies (%lld KB) in %.1f ms, executed in %.1f ms\n",
            fopa::countOf(state.actions.actList1), fopa::countOf(state.actions.actList2),
            static_cast<long long>(state.actions.copyTotalKB), planned, total - planned);
    for (const std::string& line : report.bad)
        std::fprintf(stderr, "%s\n", line.c_str());
    return report.bad.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (argc >= 3 && mode == "generate") return generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 20000);
    if (argc >= 3 && mode == "generate-big")
        return generateBig(argv[2], argc > 3 ? std::atol(argv[3]) : 1024);
    if (argc >= 3 && mode == "generate-sparse")
        return generateSparse(argv[2], argc > 3 ? std::atol(argv[3]) : 2048);
    if (argc >= 4 && mode == "run") return run(argv[2], argv[3], argc > 4 && std::string(argv[4]) == "-q");
    std::fprintf(stderr,
                 "usage: bench_exec generate DIR [FILES] | bench_exec generate-big DIR [MIB] | "
                 "bench_exec generate-sparse DIR [MIB] | bench_exec run SOURCE TARGET [-q]\n");
    return 2;
}
