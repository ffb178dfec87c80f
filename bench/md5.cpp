// MD5 throughput. `bench_md5 digest FILE` prints the digest of one file (what bench/md5_vs_openssl.sh times
// against openssl); without arguments, Google Benchmark measures the digest of memory buffers (one stream,
// and eight side by side through the lanes) and, when FOPA_MD5_FILE names a file, of that file through
// fileDigest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/md5.h"
#include "platform/FileSystem.h"

namespace {

void BM_DigestOfMemory(benchmark::State& state) {
    const std::string bytes(static_cast<std::size_t>(state.range(0)), '\x5a');
    for (auto _ : state)
        benchmark::DoNotOptimize(fopa::md5::digestOf(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DigestOfMemory)->Arg(64)->Arg(4 << 10)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20);

// Eight buffers of the size digested side by side, counted in bytes of all eight.
void BM_DigestOfEightInLanes(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> buffers;
    for (std::size_t i = 0; i < fopa::md5::Lanes::kCount; ++i)
        buffers.emplace_back(size, static_cast<char>('a' + i));
    fopa::md5::Lanes lanes;
    for (auto _ : state) {
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            lanes.start(i);
            lanes.feed(i, reinterpret_cast<const unsigned char*>(buffers[i].data()), size);
        }
        lanes.run();
        for (std::size_t i = 0; i < buffers.size(); ++i)
            benchmark::DoNotOptimize(lanes.finish(i));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) *
                            static_cast<std::int64_t>(buffers.size()));
    state.SetLabel(fopa::md5::Lanes::together() ? "avx2" : "scalar");
}
BENCHMARK(BM_DigestOfEightInLanes)->Arg(64)->Arg(4 << 10)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20);

void BM_FileDigest(benchmark::State& state, const std::string& path) {
    std::int64_t size = 0;
    platform::readWholeFile(path, [&size](const unsigned char*, std::size_t n) { size += n; });  // warm cache
    for (auto _ : state) {
        const auto digest = fopa::md5::fileDigest(path);
        if (!digest) state.SkipWithError("file cannot be read");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

int printDigest(const std::string& path) {
    const auto digest = fopa::md5::fileDigest(path);
    if (!digest) {
        std::fprintf(stderr, "%s cannot be read\n", path.c_str());
        return 1;
    }
    std::printf("%s  %s\n", fopa::md5::digestToHex(*digest).c_str(), path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "digest") return printDigest(argv[2]);
    if (const char* file = std::getenv("FOPA_MD5_FILE"))
        benchmark::RegisterBenchmark("BM_FileDigest", BM_FileDigest, std::string(file))
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
