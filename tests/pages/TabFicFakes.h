// Ports and inventories for the file-search tests: choices in maps, a view and a progress that record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "pages/TabFic.h"
#include "tests/support/RecordingProgress.h"

namespace fopa::test {

// Controls by name. Groups not set stand at item 0, boxes not set are unchecked, edits not set are empty.
struct FakeChoices : Choices {
    std::map<std::string, int> items;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> boxes;

    int itemIndex(const std::string& group) const override {
        const auto it = items.find(group);
        return it == items.end() ? 0 : it->second;
    }
    std::string text(const std::string& edit) const override {
        const auto it = texts.find(edit);
        return it == texts.end() ? std::string() : it->second;
    }
    bool checked(const std::string& box) const override {
        const auto it = boxes.find(box);
        return it != boxes.end() && it->second;
    }
};

struct Line {
    std::string piece1;
    Colour colour1 = clBlack;
    std::string piece2;
    Colour colour2 = clBlack;
    std::string piece3;
    Colour colour3 = clBlack;
    std::string piece4;
    Colour colour4 = clBlack;
    int displayKind = DISP_FILE;
    bool operator==(const Line&) const = default;
};

inline void PrintTo(const Line& l, std::ostream* os) {
    *os << std::hex << "{\"" << l.piece1 << "\" " << l.colour1 << ", \"" << l.piece2 << "\" " << l.colour2
        << ", \"" << l.piece3 << "\" " << l.colour3 << ", \"" << l.piece4 << "\" " << l.colour4 << ", kind "
        << l.displayKind << "}" << std::dec;
}

struct RecordingView : PlanView {
    std::vector<Line> lines;
    void showPlannedAction(const std::string& p1, Colour c1, const std::string& p2, Colour c2,
                           const std::string& p3, Colour c3, const std::string& p4, Colour c4,
                           int displayKind) override {
        lines.push_back({p1, c1, p2, c2, p3, c3, p4, c4, displayKind});
    }
};

// Equality covers the kind and both paths only, so the size and roots of a planned action never
// decide a comparison. A deletion carries an empty dst.
struct Entry {
    int kind = ACT_DEL;
    std::string src;
    std::string dst;
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{kind " << e.kind << ", \"" << e.src << "\", \"" << e.dst << "\"}";
}

// Copies the strings in list order, so the result outlives a later freeing of the list; a null
// list gives an empty vector.
inline std::vector<Entry> entriesOf(const act* list) {
    std::vector<Entry> out;
    for (; list; list = list->next)
        out.push_back({list->kind, list->src, list->dst});
    return out;
}

// Runs a pump callback, for changes the user makes while a pass runs.
struct CallbackPump : Pump {
    std::function<void()> onPump;
    void pump() override {
        if (onPump) onPump();
    }
};

// Two inventories, the lists and the ports of one search. The roots and target directories are plain texts
// that name nothing on disk; the duplicate criteria stand at their defaults and the filter is on.
struct Search {
    Inventory r1;
    Inventory r2;
    ActionLists lists;
    FakeChoices choices;
    RecordingView view;
    RecordingProgress progress;
    CallbackPump pump;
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
    // Frees whatever the heads point to at the end. A test that empties list 2 earlier must store
    // the result of freeActionList back in lists.actList2, or it would be freed twice.
    ~Search() {
        freeFicList(r1.files);
        freeFicList(r2.files);
        freeActionList(lists.actList2);
    }
    // A copy would hold the same list heads, and both destructors would free them.
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // The path is relative to the root text, empty for the root itself: "/a" and "n" under "/r1"
    // make /r1/a/n. The equal default size and stamp let files differ by path and name alone.
    Search& inR1(std::string path, std::string name, std::int64_t size = 1, platform::Stamp stamp = 1) {
        r1.files = addFic(r1.files, std::move(path), std::move(name), size, stamp, "0", false);
        return *this;
    }
    Search& inR2(std::string path, std::string name, std::int64_t size = 1, platform::Stamp stamp = 1) {
        r2.files = addFic(r2.files, std::move(path), std::move(name), size, stamp, "0", false);
        return *this;
    }
    // Only the given duplicate criteria checked.
    Search& criteria(const std::vector<std::string>& boxes) {
        // Clears all seven first, since the constructor checks four: criteria({"cbDblNomDiff"})
        // must not leave cbDblNom checked beside it.
        for (const char* box :
             {"cbDblNom", "cbDblNomDiff", "cbDblRep", "cbDblRepDiff", "cbDblTaille", "cbDblDate", "cbDblMD5"})
            choices.boxes[box] = false;
        for (const std::string& box : boxes)
            choices.boxes[box] = true;
        return *this;
    }

    // Nothing is reset between calls: inventories, with digests already stored in their entries,
    // and lists carry over to a second search.
    void duplicates() { findDuplicates(r1, r2, choices, view, progress, pump, lists, options); }
    void onlyInR1() { findOnlyInR1(r1, r2, choices, view, progress, pump, lists); }
    void onlyInR2() { findOnlyInR2(r1, r2, choices, view, progress, pump, lists); }
    void samePath() { findSamePath(r1, r2, choices, view, progress, pump, lists); }
    void fileSearch() { runFileSearch(r1, r2, choices, view, progress, pump, lists, options); }

    // Reads list 2 alone; entries placed in lists 1 or 3 do not show here.
    std::vector<Entry> entries() const { return entriesOf(lists.actList2); }
};

// The i-th entry of a list, from 0.
inline fic* nth(fic* list, int i) {
    // Follows next i times without a null check, so the list needs at least i entries; 0 returns
    // the head.
    while (i-- > 0)
        list = list->next;
    return list;
}

}  // namespace fopa::test
