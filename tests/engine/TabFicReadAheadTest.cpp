// Digests read ahead on worker threads: the plan is the one the walk alone makes, line for line and entry
// for entry, and a file whose opening block differs from all it may be compared with is never digested.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/md5.h"
#include "engine/TabAction.h"
#include "engine/TabMain.h"
#include "platform/Platform.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using namespace fopa::test;

namespace {

// Contents that meet the block comparison in every way: equal, equal to a point past the first block,
// different from the first byte, in sizes below, at and above the block.
std::string content(std::mt19937& random, std::size_t size, int family) {
    std::string text(size, static_cast<char>('a' + family % 3));
    if (size > 20000 && family % 2) text[size - 1] = 'z';  // the same first block, another end
    if (family >= 3 && size > 0) text[0] = 'Z';
    for (std::size_t i = 1; i < size && i < 64; ++i)
        text[i] = static_cast<char>('0' + random() % 2 * (family % 2));
    return text;
}

// R1 and R2 of `files` each, sizes from a few values so that most sizes are shared, contents from a few
// families so that some equal sizes hide other contents; two stamps; R2 holds copies, changed copies,
// files of its own; a few R1 files vanish after the scan (unreadable).
struct Trees {
    TempTree tree;
    std::vector<std::string> vanished;

    explicit Trees(int files) {
        std::mt19937 random(20261222);
        const std::size_t sizes[] = {0, 1, 100, 16384, 16385, 40000, 40000};
        for (int i = 0; i < files; ++i) {
            const std::size_t size = sizes[random() % std::size(sizes)];
            const int family = static_cast<int>(random() % 5);
            const std::time_t stamp = 1'600'000'000 + 2 * static_cast<std::time_t>(random() % 2);
            // Names shared across directories, each path and name once.
            const std::string rel =
                "d" + std::to_string(i % 7) + "/s" + std::to_string(i / 77) + "/f" + std::to_string(i % 11);
            const std::string text = content(random, size, family);
            tree.file("r1/" + rel, text, stamp);
            switch (random() % 4) {
                case 0:
                    break;  // only in R1
                case 1:
                    tree.file("r2/" + rel, content(random, size, (family + 1) % 5), stamp);
                    break;
                default:
                    tree.file("r2/" + rel, text, stamp);
            }
            if (random() % 5 == 0) tree.file("r2/x/" + rel, content(random, size, family), stamp);
            if (random() % 40 == 0) vanished.push_back(tree.path("r1/" + rel));
        }
    }
};

struct Scanned {
    ProgramState state;
};

void scan(Scanned& s, const std::string& r1, const std::string& r2) {
    NoPump pump;
    walkSide(s.state, Side::R1, r1, "*.*", true, pump, platform::systemFileOps());
    walkSide(s.state, Side::R2, r2, "*.*", true, pump, platform::systemFileOps());
}

struct Planned {
    std::vector<PlannedLine> lines;
    std::vector<Entry> entries;
};

Planned search(Scanned& s, const std::string& r1, const std::string& r2,
               const std::vector<std::string>& boxes, bool oneTree, unsigned workers) {
    Search ports;
    ports.choices.texts["edDossier1"] = r1;
    ports.choices.texts["edDossier2"] = r2;
    ports.choices.boxes["cbR1R2id"] = oneTree;
    ports.criteria(boxes);
    ports.choices.items["rgDA"] = 1;
    ports.choices.items["rgDC"] = 1;
    ports.options.workers = workers;
    findDuplicates(s.state.r1, s.state.r2, ports.choices, ports.view, ports.progress, ports.pump, ports.lists,
                   ports.options);
    return {ports.view.lines, ports.entries()};
}

TEST(ReadAhead, PlansWhatTheWalkAlonePlans) {
    Trees trees(400);
    const std::string r1 = trees.tree.path("r1");
    const std::string r2 = trees.tree.path("r2");
    Scanned sequential, parallel;
    scan(sequential, r1, r2);
    scan(parallel, r1, r2);
    for (const std::string& path : trees.vanished)
        std::filesystem::remove(path);
    const std::vector<std::vector<std::string>> criteria = {
        {"cbDblTaille", "cbDblMD5"},
        {"cbDblNom", "cbDblTaille", "cbDblMD5"},
        {"cbDblTaille", "cbDblDate", "cbDblMD5"},
        {"cbDblNomDiff", "cbDblRepDiff", "cbDblTaille", "cbDblMD5"},
        {"cbDblMD5"},  // digests alone: one group of every file
    };
    // Searches in a row over the same inventories, so later ones meet digests kept by earlier ones (more
    // of them on the parallel side, which digested files the walk never compared).
    for (const bool oneTree : {false, true}) {
        for (const auto& boxes : criteria) {
            SCOPED_TRACE(::testing::PrintToString(boxes) + (oneTree ? " within R1" : " R1 against R2"));
            const std::string other = oneTree ? r1 : r2;
            const Planned expected = search(sequential, r1, other, boxes, oneTree, 0);
            const Planned got = search(parallel, r1, other, boxes, oneTree, 4);
            EXPECT_FALSE(expected.entries.empty());
            EXPECT_EQ(got.lines, expected.lines);
            EXPECT_EQ(got.entries, expected.entries);
        }
    }
}

// Four files of one size above the block: a and b equal, c shares their first block but not its end, d
// differs from its first byte. Only d is never digested; c is read to its end to tell it apart.
TEST(ReadAhead, AFileWhoseFirstBlockDiffersIsNeverDigested) {
    TempTree tree;
    const std::string same(150000, 's');
    std::string otherEnd = same;
    otherEnd.back() = 'e';
    std::string otherStart = same;
    otherStart.front() = 'b';
    tree.file("r1/a", same);
    tree.file("r1/d", otherStart);
    tree.file("r2/b", same);
    tree.file("r2/c", otherEnd);
    Search search;
    search.options.workers = 3;
    search.options.digest = [](const std::string& path) -> std::optional<md5::Digest> {
        ADD_FAILURE() << "the walk read " << path;
        return std::nullopt;
    };
    search.choices.texts["edDossier1"] = tree.path("r1");
    search.choices.texts["edDossier2"] = tree.path("r2");
    search.inR1("", "a", 150000).inR1("", "d", 150000);
    search.inR2("", "c", 150000).inR2("", "b", 150000);
    search.criteria({"cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 3;
    search.duplicates();
    EXPECT_EQ(search.entries(), (std::vector<Entry>{{ACT_DEL, tree.path("r2/b"), ""}}));
    const auto prefix = [](const std::string& text) { return md5::digestPrefix(md5::digestOf(text)); };
    EXPECT_EQ(nth(search.r1.files, 0)->hash.str(), prefix(same));
    EXPECT_FALSE(nth(search.r1.files, 1)->hashed);
    EXPECT_EQ(nth(search.r2.files, 0)->hash.str(), prefix(otherEnd));
    EXPECT_EQ(nth(search.r2.files, 1)->hash.str(), prefix(same));
    // The bar shows the reading (four first blocks, then one class of equal blocks), then the walk over R1.
    const auto& events = search.progress.events;
    auto first = std::find(events.begin(), events.end(), "max pbD 4");
    auto classes = std::find(first, events.end(), "max pbD 1");
    EXPECT_NE(std::find(classes, events.end(), "max pbD 2"), events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "step pbD"), 2);
}

// Within one class, files equal to each other but not to the first one read still get their own digest:
// three contents over six files of one size and one opening block.
TEST(ReadAhead, EachContentOfAClassGetsItsOwnDigest) {
    TempTree tree;
    std::vector<std::string> contents(3, std::string(100000, 'c'));
    contents[1][70000] = '1';
    contents[2][99999] = '2';
    const int order[] = {1, 0, 2, 0, 1, 2};
    Search search;
    search.options.workers = 2;
    search.choices.texts["edDossier1"] = tree.path("r1");
    search.choices.texts["edDossier2"] = tree.path("r2");
    for (int i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.file((i % 2 ? "r2/" : "r1/") + name, contents[order[i]]);
        if (i % 2) {
            search.inR2("", name, 100000);
        } else {
            search.inR1("", name, 100000);
        }
    }
    search.criteria({"cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    for (int i = 0; i < 6; ++i) {
        const fic* f = nth(i % 2 ? search.r2.files : search.r1.files, i / 2);
        EXPECT_EQ(f->hash.str(), md5::digestPrefix(md5::digestOf(contents[order[i]]))) << i;
    }
    // R1 holds f0 and f4 (content 1) and f2 (2), R2 f1 and f3 (0) and f5 (2): one pair.
    EXPECT_EQ(search.entries(),
              (std::vector<Entry>{{ACT_DEL, tree.path("r1/f2"), ""}, {ACT_DEL, tree.path("r2/f5"), ""}}));
}

// More classes than a worker has lanes, of lengths that end anywhere in a lane's chunk and beyond it; in
// each, a copy of the first file, a file that differs from it just after the opening block, at a chunk's edge
// or in its last byte; whole files of many lengths besides, and a class whose first file is gone. One worker
// or three give the walk's plan, and every digest is that of its file's content.
TEST(ReadAhead, ClassesSideBySideInTheLanesGetTheirOwnDigests) {
    TempTree tree;
    std::map<std::string, std::string> contents;  // R1 or R2 path, content
    const std::size_t lengths[] = {16385, 17000, 32767, 32768, 32769, 65541, 98304, 200003};
    int n = 0;
    const auto add = [&](const std::string& side, std::string text) {
        const std::string name = "f" + std::to_string(n++);
        tree.file(side + "/" + name, text);
        contents[side + "/" + name] = std::move(text);
    };
    for (std::size_t c = 0; c < 2 * std::size(lengths); ++c) {
        const std::size_t length = lengths[c % std::size(lengths)];
        const std::string first(length, static_cast<char>('A' + c));
        std::string other = first;
        const std::size_t at[] = {16384, 32767, 32768, length - 1};
        other[std::min(at[c % std::size(at)], length - 1)] ^= 1;
        add(c % 2 ? "r2" : "r1", first);
        add("r2", first);
        add("r1", other);
        if (c % 3 == 0) add("r2", other);
    }
    for (std::size_t length = 0; length <= 16384; length += 1489) {
        add("r1", std::string(length, 'w'));
        add("r2", std::string(length, 'w'));
    }
    add("r1", std::string(50000, 'g'));  // gone before the search
    add("r2", std::string(50000, 'g'));
    add("r2", std::string(50000, 'g'));
    std::filesystem::remove(tree.path("r1/f" + std::to_string(n - 3)));
    const auto searchWith = [&](unsigned workers) {
        auto search = std::make_unique<Search>();
        search->options.workers = workers;
        search->choices.texts["edDossier1"] = tree.path("r1");
        search->choices.texts["edDossier2"] = tree.path("r2");
        for (const auto& [path, text] : contents) {
            const auto size = static_cast<std::int64_t>(text.size());
            if (path.starts_with("r1/")) {
                search->inR1("", path.substr(3), size);
            } else {
                search->inR2("", path.substr(3), size);
            }
        }
        search->criteria({"cbDblTaille", "cbDblMD5"});
        search->choices.items["rgDA"] = 1;
        search->duplicates();
        return search;
    };
    const auto expected = searchWith(0);
    EXPECT_FALSE(expected->entries().empty());
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        const auto got = searchWith(workers);
        EXPECT_EQ(got->view.lines, expected->view.lines);
        EXPECT_EQ(got->entries(), expected->entries());
        std::size_t hashed = 0;
        const fic* r1Files = got->r1.files;
        const fic* r2Files = got->r2.files;
        for (const auto& [side, files] : {std::pair{"r1/", r1Files}, std::pair{"r2/", r2Files}}) {
            for (const fic* f = files; f; f = f->next) {
                if (!f->hashed) continue;
                ++hashed;
                EXPECT_EQ(f->hash.str(), md5::digestPrefix(md5::digestOf(contents.at(side + f->name))))
                    << f->name;
            }
        }
        EXPECT_GT(hashed, contents.size() / 2);
    }
}

// A digest kept in an entry (a listing's, here one that no longer matches the file on disk) is what the walk
// compares: the file facing it is digested, whatever the blocks say.
TEST(ReadAhead, AKeptDigestIsComparedWithADigest) {
    TempTree tree;
    const std::string content(30000, 'k');
    tree.file("r1/listed", std::string(30000, 'o'));
    tree.file("r2/f", content);
    for (const unsigned workers : {0u, 4u}) {
        SCOPED_TRACE(workers);
        Search search;
        search.options.workers = workers;
        search.choices.texts["edDossier1"] = tree.path("r1");
        search.choices.texts["edDossier2"] = tree.path("r2");
        addFic(search.r1, "", "listed", 30000, 1, md5::digestPrefix(md5::digestOf(content)), true);
        search.inR2("", "f", 30000);
        search.criteria({"cbDblTaille", "cbDblMD5"});
        search.choices.items["rgDA"] = 1;
        search.duplicates();
        EXPECT_EQ(search.entries().size(), 2u);
        EXPECT_TRUE(search.r2.files->hashed);
    }
}

}  // namespace

// A file whose version moves while it is read (written, touched, replaced) is paired with nothing: its bytes
// may be of two versions, and the deletion of its partner could take the only copy of a content. The moves
// land at the opening block's reading (small and big files) or between it and the whole digest.
TEST(ReadAhead, AFileChangedWhileReadIsPairedWithNothing) {
    enum class Moves { DuringOpeningBlock, AfterOpeningBlock };
    for (const Moves moves : {Moves::DuringOpeningBlock, Moves::AfterOpeningBlock}) {
        for (const std::size_t size : {std::size_t{500}, std::size_t{150000}}) {
            SCOPED_TRACE(std::to_string(size) + (moves == Moves::DuringOpeningBlock ? " during" : " after"));
            TempTree tree;
            const std::string text(size, 'm');
            tree.file("r1/kept", text);
            tree.file("r2/moving", text);
            tree.file("r1/quiet", std::string(size, 'q'));
            tree.file("r2/twin", std::string(size, 'q'));
            Search search;
            search.scan(tree.path("r1"), tree.path("r2"));
            search.criteria({"cbDblTaille", "cbDblMD5"});
            search.choices.items["rgDA"] = 3;
            search.options.workers = 2;
            const std::string moving = tree.path("r2/moving");
            search.options.firstBytes = [&](const std::string& path, std::size_t limit, std::string& bytes,
                                            platform::FileVersion& opened, platform::FileVersion& ended,
                                            platform::Wait wait) {
                const platform::OsError error =
                    platform::readFirstBytes(path, limit, bytes, opened, ended, wait);
                if (path != moving) return error;
                if (moves == Moves::DuringOpeningBlock) {
                    ended.changedNs += 1;
                } else {
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;  // ctime moves on
                }
                return error;
            };
            search.duplicates();
            if (moves == Moves::AfterOpeningBlock && size <= 16384) {
                // Digested whole from its opening block, before the rewrite: that reading was of one version.
                EXPECT_EQ(search.entries(),
                          (std::vector<Entry>{{ACT_DEL, tree.path("r2/twin"), ""}, {ACT_DEL, moving, ""}}));
            } else {
                EXPECT_EQ(search.entries(), (std::vector<Entry>{{ACT_DEL, tree.path("r2/twin"), ""}}));
            }
        }
    }
}

// A duplicate's deletion acts only on the file whose digest was read: one put in its place since (another
// content of the same size), or written to, stays, and the line says why.
TEST(ReadAhead, ADuplicateReplacedSinceTheSearchIsNotDeleted) {
    enum class Since { Nothing, Replaced, Rewritten };
    for (const Since since : {Since::Nothing, Since::Replaced, Since::Rewritten}) {
        SCOPED_TRACE(static_cast<int>(since));
        TempTree tree;
        const std::string text(150000, 'd');
        tree.file("r1/kept", text);
        const std::string duplicate = tree.file("r2/duplicate", text);
        Search search;
        search.scan(tree.path("r1"), tree.path("r2"));
        search.criteria({"cbDblTaille", "cbDblMD5"});
        search.choices.items["rgDA"] = 3;
        search.options.workers = 2;
        search.duplicates();
        ASSERT_EQ(search.entries(), (std::vector<Entry>{{ACT_DEL, duplicate, ""}}));
        std::string left = text;
        if (since == Since::Replaced) {
            left.assign(text.size(), 'x');
            std::filesystem::rename(tree.file("other", left), duplicate);
        } else if (since == Since::Rewritten) {
            std::ofstream(duplicate, std::ios::binary | std::ios::trunc) << text;
        }
        RecordingReport report;
        NoPump pump;
        runActList2(search.lists, platform::systemFileOps(), report, pump);
        if (since == Since::Nothing) {
            EXPECT_TRUE(report.bad.empty());
            EXPECT_FALSE(std::filesystem::exists(duplicate));
        } else {
            ASSERT_EQ(report.bad.size(), 1u);
            EXPECT_NE(report.bad[0].find(platform::errorText(platform::kErrSourceChanged)),
                      std::string::npos);
            EXPECT_EQ(readFile(duplicate), left);
        }
    }
}
