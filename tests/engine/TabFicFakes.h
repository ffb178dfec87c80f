// Inventories, lists and ports of one file search, and the entries a search plans.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/TabFic.h"
#include "tests/support/FakeChoices.h"
#include "tests/support/Pumps.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/RecordingView.h"

namespace fopa::test {

struct Entry {
    int kind = ACT_DEL;
    std::string src;
    std::string dst;
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{kind " << e.kind << ", \"" << e.src << "\", \"" << e.dst << "\"}";
}

inline std::vector<Entry> entriesOf(const act* list) {
    std::vector<Entry> out;
    for (; list; list = list->next)
        out.push_back({list->kind, list->src, list->dst});
    return out;
}

// Two inventories, the lists and the ports of one search. The roots and target directories are plain texts
// that name nothing on disk, unless scan() points R1 and R2 at real trees; the duplicate criteria stand at
// their defaults and the filter is on.
struct Search {
    Inventory r1;
    Inventory r2;
    ActionLists lists;
    FakeChoices choices;
    RecordingView view;
    RecordingProgress progress;
    CountingPump pump;
    FileSearchOptions options;

    Search() {
        choices.texts = {{"edDossier1", "/r1"},   {"edDossier2", "/r2"},  {"edDossierDB", "/rdb"},
                         {"edDossierDC", "/rdc"}, {"edDossierEB", "/re"}, {"edDossierFB", "/rf"},
                         {"edDossierGB", "/rgb"}, {"edDossierGC", "/rgc"}};
        choices.boxes = {{"cbDblNom", true},
                         {"cbDblRep", true},
                         {"cbDblTaille", true},
                         {"cbDblDate", true},
                         {"cbNRFFic", true}};
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    Search& inR1(std::string path, std::string name, std::int64_t size = 1, platform::Stamp stamp = 1) {
        addFic(r1, std::move(path), std::move(name), size, stamp, "0", false);
        return *this;
    }
    Search& inR2(std::string path, std::string name, std::int64_t size = 1, platform::Stamp stamp = 1) {
        addFic(r2, std::move(path), std::move(name), size, stamp, "0", false);
        return *this;
    }
    // R1 and R2 are these trees, scanned as the window scans them.
    Search& scan(const std::string& root1, const std::string& root2) {
        choices.texts["edDossier1"] = root1;
        choices.texts["edDossier2"] = root2;
        ProgramState scanned;
        NoPump quiet;
        WalkContext ctx{scanned, quiet, platform::systemFileOps(), nullptr, {}};
        walkTree(ctx, kWalkR1, root1, "*.*", "", true, platform::kAttrAny);
        walkTree(ctx, kWalkR2, root2, "*.*", "", true, platform::kAttrAny);
        std::swap(r1.files, scanned.r1.files);
        std::swap(r2.files, scanned.r2.files);
        return *this;
    }
    // Only the given duplicate criteria checked.
    Search& criteria(const std::vector<std::string>& boxes) {
        for (const char* box :
             {"cbDblNom", "cbDblNomDiff", "cbDblRep", "cbDblRepDiff", "cbDblTaille", "cbDblDate", "cbDblMD5"})
            choices.boxes[box] = false;
        for (const std::string& box : boxes)
            choices.boxes[box] = true;
        return *this;
    }

    void duplicates() { findDuplicates(r1, r2, choices, view, progress, pump, lists, options); }
    void onlyInR1() { findOnlyInR1(r1, r2, choices, view, progress, pump, lists); }
    void onlyInR2() { findOnlyInR2(r1, r2, choices, view, progress, pump, lists); }
    void samePath() { findSamePath(r1, r2, choices, view, progress, pump, lists); }
    void fileSearch() { runFileSearch(r1, r2, choices, view, progress, pump, lists, options); }

    std::vector<Entry> entries() const { return entriesOf(lists.actList2); }
};

// The i-th entry of a list, from 0.
inline fic* nth(fic* list, int i) {
    while (i-- > 0)
        list = list->next;
    return list;
}

}  // namespace fopa::test
