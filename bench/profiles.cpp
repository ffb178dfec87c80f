// The profile store with 1 000, 10 000 and 100 000 profiles of 50 keys each: listing the names (what the
// window does at start-up), loading one profile, saving one and deleting one. Each operation reads the whole
// store (and writes it back for save and delete), so the times should grow linearly with the store: ten
// times the profiles, about ten times the time, never a hundred.
//
//   bench_profiles [--benchmark_filter=...]      the store goes to $TMPDIR (or /tmp)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "engine/Profiles.h"
#include "platform/Ini.h"

namespace {

// Every control of a profile, with plausible values; setting them only stores them. No question is asked of a
// profile saved with its directories.
class Controls final : public fopa::Controls, public fopa::Questions {
public:
    bool checked(const std::string& box) const override {
        return box == "cbExportRep" || box == "cbExportALL";
    }
    std::string text(const std::string& edit) const override { return "/home/user/" + edit; }
    int itemIndex(const std::string&) const override { return 1; }
    int itemCount(const std::string&) const override { return 8; }
    void setChecked(const std::string& box, bool value) override { set_[box] = value ? "1" : "0"; }
    void setText(const std::string& edit, const std::string& value) override { set_[edit] = value; }
    void setItemIndex(const std::string& group, int index) override { set_[group] = std::to_string(index); }
    void message(const std::string&) override {}
    bool confirm(const std::string&, const std::string&) override { return false; }
    fopa::Answer failurePrompt(const std::string&) override { return fopa::Answer::No; }
    std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::size_t setCount() const { return set_.size(); }

private:
    std::map<std::string, std::string> set_;
};

std::string profileName(long i) {
    return "profil " + std::to_string(i);
}

// A store of n profiles as saving them one by one would leave it, written in one go.
std::string makeStore(long n, const char* tag) {
    const char* base = std::getenv("TMPDIR");
    const std::string path = std::string(base && *base ? base : "/tmp") + "/fopa-bench-profiles-" +
                             std::to_string(getpid()) + "-" + std::to_string(n) + tag + ".ini";
    std::string bytes;
    const Controls controls;
    for (long i = 0; i < n; ++i) {
        bytes += "[" + profileName(i) + "]\r\n";
        for (const auto& row : fopa::profiles::rows()) {
            std::string value;
            if (row.kind == fopa::profiles::Kind::Text)
                value = controls.text(std::string(row.control));
            else if (row.kind == fopa::profiles::Kind::Int)
                value = "1";
            else
                value = i % 2 ? "1" : "0";
            bytes += std::string(row.key) + "=" + value + "\r\n";
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
    return path;
}

struct Store {
    explicit Store(long n, const char* tag = "") : path(makeStore(n, tag)) {}
    ~Store() { std::remove(path.c_str()); }
    std::string path;
};

void sizeCounters(benchmark::State& state, long n) {
    state.counters["profiles"] = double(n);
    state.counters["per_profile"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void List(benchmark::State& state) {
    const long n = state.range(0);
    const Store store(n);
    for (auto _ : state) {
        const auto names = fopa::profiles::storedNames(store.path);
        if (long(names.size()) != n) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names.data());
    }
    sizeCounters(state, n);
}

void Load(benchmark::State& state) {
    const long n = state.range(0);
    const Store store(n);
    Controls controls;
    for (auto _ : state) {
        const std::string failure =
            fopa::profiles::loadProfile(store.path, profileName(n / 2), controls, controls);
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
    sizeCounters(state, n);
}

void Save(benchmark::State& state) {
    const long n = state.range(0);
    const Store store(n);
    const Controls controls;
    for (auto _ : state) {
        const std::string failure = fopa::profiles::saveProfile(store.path, profileName(n / 2), controls);
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
    sizeCounters(state, n);
}

void Delete(benchmark::State& state) {
    const long n = state.range(0);
    Store store(n);
    for (auto _ : state) {
        const std::string failure = fopa::profiles::deleteProfile(store.path, profileName(n / 2));
        if (!failure.empty()) state.SkipWithError(failure.c_str());
        state.PauseTiming();
        const Store fresh(n, "-fresh");
        if (std::rename(fresh.path.c_str(), store.path.c_str()) != 0) state.SkipWithError("rename");
        state.ResumeTiming();
    }
    sizeCounters(state, n);
}

}  // namespace

BENCHMARK(List)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Delete)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
