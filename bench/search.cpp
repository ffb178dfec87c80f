// The file search over two in-memory inventories: N files in R1 (10% only in R1, 5% changed), R2 with the
// unchanged and changed files plus N/20 only in R2. Every group acts and "Ne rien faire" lines are filtered.
// Reported per size: the time of one search, and as counters the lines and entries planned, the peak heap
// the search used beyond the inventories (indexes, texts, the new plan), the heap the plan keeps (list 2
// and the lines' text), and the inventories' own heap for scale.
//
//   bench_search                         copies and deletes (no file-system access but identity look-ups)
//   bench_search --benchmark_filter=Moves   moves: also one drive test per move
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/TabFic.h"

// ---- Heap accounting: every allocation of the program, current and peak bytes ----

namespace {
std::atomic<std::int64_t> gHeapNow{0};
std::atomic<std::int64_t> gHeapPeak{0};

void* counted(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const std::int64_t now = gHeapNow += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = gHeapPeak.load(std::memory_order_relaxed);
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void uncounted(void* p) {
    if (!p) return;
    gHeapNow -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

namespace {

using namespace fopa;

struct Inventories {
    Inventory r1;
    Inventory r2;
    std::int64_t heapBytes = 0;
};

std::string dirOf(int i) {
    return "/d" + std::to_string(i / 1000) + "/e" + std::to_string(i / 100 % 10);
}

// Built once per size and only read by the searches (no digest criterion, so no entry changes): each search
// is handed these very inventories.
Inventories& inventories(int files) {
    static std::map<int, std::unique_ptr<Inventories>> built;
    auto& slot = built[files];
    if (slot) return *slot;
    slot = std::make_unique<Inventories>();
    const std::int64_t before = gHeapNow;
    const platform::Stamp base = platform::kStampMin;
    for (int i = 0; i < files; ++i) {
        const std::string dir = dirOf(i);
        const std::string name = "file" + std::to_string(i) + ".dat";
        const std::int64_t size = 1000 + i % 50000;
        addFic(slot->r1, dir, name, size, base + i, "0", false);
        const int kind = i % 20;
        if (kind == 0 || kind == 1) continue;  // only in R1
        const bool changed = kind == 2;
        addFic(slot->r2, dir, name, changed ? size + 1 : size, changed ? base + i + 2 : base + i, "0", false);
        if (kind == 3)  // one new file in R2 for every 20 of R1
            addFic(slot->r2, dir, "new" + std::to_string(i) + ".dat", size, base, "0", false);
    }
    slot->heapBytes = gHeapNow - before;
    return *slot;
}

// The window's choices, by name.
struct MapChoices : Choices {
    std::unordered_map<std::string, int> items;
    std::unordered_map<std::string, std::string> texts;
    std::unordered_map<std::string, bool> boxes;
    int itemIndex(const std::string& group) const override { return items.at(group); }
    std::string text(const std::string& edit) const override { return texts.at(edit); }
    bool checked(const std::string& box) const override {
        const auto it = boxes.find(box);
        return it != boxes.end() && it->second;
    }
};

MapChoices choices(bool moves) {
    MapChoices c;
    if (moves)
        c.items = {{"rgDA", 2}, {"rgDB", 3}, {"rgDC", 3},  {"rgEA", 3}, {"rgEB", 3},
                   {"rgFA", 3}, {"rgFB", 3}, {"rgGA", 12}, {"rgGB", 3}, {"rgGC", 3}};
    else
        c.items = {{"rgDA", 2}, {"rgDB", 1}, {"rgDC", 1}, {"rgEA", 2}, {"rgEB", 1},
                   {"rgFA", 2}, {"rgFB", 1}, {"rgGA", 8}, {"rgGB", 1}, {"rgGC", 1}};
    const std::string base = "/nonexistent-fopa-bench";
    for (const char* edit : {"edDossier1", "edDossier2", "edDossierDB", "edDossierDC", "edDossierEB",
                             "edDossierFB", "edDossierGB", "edDossierGC"})
        c.texts[edit] = base + "/" + edit;
    c.boxes = {{"cbDblNom", true},
               {"cbDblRep", true},
               {"cbDblTaille", true},
               {"cbDblDate", true},
               {"cbNRFFic", true}};
    return c;
}

// Keeps the lines' text in 1 MiB chunks, as cheaply as a view that lays lines out only when painted (and
// without the copies of one growing buffer, so the peak heap is the passes' own).
struct CheapView : PlanView {
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<std::string> chunks;
    std::int64_t lines = 0;
    void showPlannedAction(const std::string& p1, Colour, const std::string& p2, Colour,
                           const std::string& p3, Colour, const std::string& p4, Colour, int) override {
        const std::size_t length = p1.size() + p2.size() + p3.size() + p4.size() + 8;
        if (chunks.empty() || chunks.back().size() + length > kChunk) chunks.emplace_back().reserve(kChunk);
        std::string& text = chunks.back();
        text.append(p1).append("  ").append(p2).append("  ").append(p3);
        if (!p4.empty()) text.append("  ").append(p4);
        text.append("\r\n");
        ++lines;
    }
};

struct NoProgress : Progress {
    void setMaximum(const std::string&, std::int64_t) override {}
    void setPosition(const std::string&, std::int64_t) override {}
    void step(const std::string&) override {}
    void fill(const std::string&) override {}
};

void search(benchmark::State& state, bool moves) {
    Inventories& inv = inventories(static_cast<int>(state.range(0)));
    Inventory& r1 = inv.r1;
    Inventory& r2 = inv.r2;
    const MapChoices c = choices(moves);
    NoProgress progress;
    NoPump pump;
    ActionLists lists;
    for (auto _ : state) {
        CheapView view;
        runFileSearch(r1, r2, c, view, progress, pump, lists);
        benchmark::DoNotOptimize(lists.actList2);
        state.PauseTiming();
        lists.actList2.clear();
        state.ResumeTiming();
    }

    // One more search, measured for memory.
    const std::int64_t before = gHeapNow;
    gHeapPeak = before;
    auto view = std::make_unique<CheapView>();
    runFileSearch(r1, r2, c, *view, progress, pump, lists);
    const double mb = 1024.0 * 1024.0;
    state.counters["lines"] = static_cast<double>(view->lines);
    state.counters["entries"] = countOf(lists.actList2);
    state.counters["peak_MB"] = static_cast<double>(gHeapPeak - before) / mb;
    state.counters["plan_MB"] = static_cast<double>(gHeapNow - before) / mb;
    state.counters["inventories_MB"] = static_cast<double>(inv.heapBytes) / mb;
}

void CopiesAndDeletes(benchmark::State& state) {
    search(state, false);
}
void Moves(benchmark::State& state) {
    search(state, true);
}

}  // namespace

BENCHMARK(CopiesAndDeletes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Moves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
