// Writes the benchmark trees, the same for a given seed: OUT/r1 with FILES files of MIN to MAX bytes (sizes
// spread evenly on a log scale, contents from a seeded generator, directories of 100 files), and OUT/r2base,
// the R2 a run starts from: R1 without 10 % of its files, with 5 % changed (other content, later time),
// 5 % files of its own, and a second copy of 5 % of R1's files elsewhere (duplicates).
//
//   bench_gentree OUT FILES MIN MAX [SEED]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_gentree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            if (mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) fail(path);
}

// Content of `size` bytes drawn from `seed`: equal seeds and sizes give equal files.
void writeFile(const std::string& path, std::uint64_t seed, std::size_t size, std::time_t mtime,
               std::vector<std::uint64_t>& buffer) {
    buffer.resize(size / 8 + 1);
    SplitMix random{seed};
    for (std::uint64_t& word : buffer)
        word = random.next();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(path);
    const char* bytes = reinterpret_cast<const char*>(buffer.data());
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0) fail(path);
        done += static_cast<std::size_t>(n);
    }
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (futimens(fd, times) != 0 || close(fd) != 0) fail(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_gentree OUT FILES MIN MAX [SEED]\n");
        return 2;
    }
    const std::string out = argv[1];
    const long files = std::atol(argv[2]);
    const double minSize = std::atof(argv[3]);
    const double maxSize = std::atof(argv[4]);
    const std::uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 20261222;
    const std::time_t base = 1'600'000'000;
    SplitMix random{seed};
    std::vector<std::uint64_t> buffer;
    std::string lastDir;
    for (long i = 0; i < files; ++i) {
        char dir[32], name[32];
        std::snprintf(dir, sizeof dir, "/d%05ld", i / 100);
        std::snprintf(name, sizeof name, "/f%07ld.dat", i);
        if (lastDir != dir) {
            makeDirs(out + "/r1" + dir);
            makeDirs(out + "/r2base" + dir);
            lastDir = dir;
        }
        const auto size = static_cast<std::size_t>(
            std::exp(std::log(minSize) + random.unit() * (std::log(maxSize) - std::log(minSize))));
        const std::uint64_t content = random.next();
        writeFile(out + "/r1" + dir + name, content, size, base, buffer);
        const double fate = random.unit();
        if (fate < 0.10) continue;  // missing in R2
        if (fate < 0.15) {          // changed: other content, later
            writeFile(out + "/r2base" + dir + name, content ^ 1, size, base + 3600, buffer);
        } else {
            writeFile(out + "/r2base" + dir + name, content, size, base, buffer);
        }
        if (random.unit() < 0.05) {  // a second copy elsewhere in R2
            makeDirs(out + "/r2base/dup" + dir);
            writeFile(out + "/r2base/dup" + dir + name, content, size, base, buffer);
        }
        if (random.unit() < 0.05) {  // a file of R2's own
            char extra[32];
            std::snprintf(extra, sizeof extra, "/x%07ld.dat", i);
            writeFile(out + "/r2base" + dir + extra, random.next(), size, base, buffer);
        }
    }
    return 0;
}
