// A stop asked while the duplicate search reads digests ahead on its workers: they end within a file (or
// between two chunks of a big one), no digest cut short is kept, and the search plans nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/TabFic.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/Pumps.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

// Waits (a few seconds at most, so that a loop that never asks cannot hang the suite) until `ready` holds.
void waitFor(const std::atomic<bool>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ready && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int hashedCount(const fic* files) {
    int count = 0;
    for (; files; files = files->next)
        count += files->hashed ? 1 : 0;
    return count;
}

void searchFor(Search& search, const TempTree& tree, unsigned workers) {
    search.choices.texts["edDossier1"] = tree.path("r1");
    search.choices.texts["edDossier2"] = tree.path("r2");
    search.criteria({"cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 1;
    search.options.workers = workers;
}

// 300 pairs of small equal files, read by one worker; the second file is read only once the stop has
// reached the workers (the loop's thread passes it on as the pump says it, and pumps again at its next
// report), so the stop comes while the reading is under way. That file ends, no other is read, and the whole
// file search ends with nothing planned.
TEST(DigestStop, AStopWhileOpeningBlocksAreReadEndsTheReadingWithinAFile) {
    TempTree tree;
    Search search;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string text = "content " + std::to_string(i);
        tree.file("r1/" + name, text);
        tree.file("r2/" + name, text);
        search.inR1("", name, std::int64_t(text.size())).inR2("", name, std::int64_t(text.size()));
    }
    searchFor(search, tree, 1);
    StoppingPump pump(1);
    std::atomic<bool> passedOn{false};
    pump.onPump = [&](int pumps) {
        if (pumps >= 2) passedOn = true;
    };
    std::atomic<int> reads{0};
    search.options.firstBytes = [&](const std::string& path, std::size_t limit, std::string& bytes,
                                    platform::FileVersion& opened, platform::FileVersion& ended,
                                    platform::Wait wait) {
        if (++reads == 2) waitFor(passedOn);
        return platform::readFirstBytes(path, limit, bytes, opened, ended, wait);
    };
    runFileSearch(search.r1, search.r2, search.choices, search.view, search.progress, pump, search.lists,
                  search.options);
    EXPECT_TRUE(pump.given);
    EXPECT_EQ(reads, 2);
    EXPECT_LE(hashedCount(search.r1.files) + hashedCount(search.r2.files), 2);
    EXPECT_EQ(search.entries(), std::vector<Entry>{});
    EXPECT_EQ(search.view.lines, std::vector<PlannedLine>{});
}

// One pair of big equal files, one class to digest. The stop is asked from the moment the bar is set for
// the classes, so the loop passes it on at its first report, well before the pair is read to its end: the
// digest cut short is kept by neither file, and nothing is planned.
TEST(DigestStop, AStopWhileABigFileIsDigestedEndsItBetweenTwoChunks) {
    TempTree tree;
    const std::string big(std::size_t{32} << 20, 'b');
    tree.file("r1/big", big);
    tree.file("r2/big", big);
    Search search;
    search.inR1("", "big", std::int64_t(big.size())).inR2("", "big", std::int64_t(big.size()));
    searchFor(search, tree, 2);
    StoppingPump pump;
    // Set for R1's files, for the opening blocks, then for the classes.
    pump.when = [&] {
        const auto& events = search.progress.events;
        return std::count_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.starts_with("max pbD "); }) >= 3;
    };
    runFileSearch(search.r1, search.r2, search.choices, search.view, search.progress, pump, search.lists,
                  search.options);
    EXPECT_TRUE(pump.given);
    EXPECT_FALSE(search.r1.files->hashed);
    EXPECT_FALSE(search.r2.files->hashed);
    EXPECT_EQ(search.entries(), std::vector<Entry>{});
}

}  // namespace
}  // namespace fopa::test
