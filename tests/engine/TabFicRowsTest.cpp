// Every choice of every group of the file passes, over one small inventory pair per pass: the lines (pieces
// and colours), the entries of action list 2 in order, the kilobytes to copy and the progress, with the
// "Ne rien faire" filter on and off.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/TabFicFakes.h"

using namespace fopa;
using namespace fopa::test;

namespace {

// Builds the expected line a pass should show. The verb and its padding blanks are compared as
// written, and it is given black here because every row in the tables expects that; the other
// three pieces carry their own colour. The defaults serve the item 0 rows, whose third and fourth
// pieces are empty and black.
PlannedLine line(std::string code, Colour codeColour, std::string verb, std::string piece3 = "",
                 Colour colour3 = clBlack, std::string piece4 = "", Colour colour4 = clBlack) {
    return {std::move(code), codeColour,        std::move(verb), clBlack,  std::move(piece3),
            colour3,         std::move(piece4), colour4,         DISP_FILE};
}
// A deletion names one path, so its second path is the empty string, and an entry with anything
// there would not compare equal.
Entry del(std::string path) {
    return {ACT_DEL, std::move(path), ""};
}
Entry copy(std::string from, std::string to) {
    return {ACT_COPY, std::move(from), std::move(to)};
}
Entry move(std::string from, std::string to) {
    return {ACT_MOVE, std::move(from), std::move(to)};
}

// What one choice plans for the decision of the inventory pair: its line, its entries, its kilobytes.
struct Planned {
    // Not explicit, so a row in the tables can be a plain braced list: a line alone, a line with
    // its entries, or both with kilobytes. Kilobytes are expected for copies only and are whole
    // units of 1024 bytes with the fraction dropped: 5000 bytes give 4, 3000 give 2. Deletions and
    // moves keep the default 0.
    Planned(PlannedLine l, std::vector<Entry> e = {}, std::int64_t k = 0)
        : line(std::move(l)), entries(std::move(e)), kb(k) {}
    PlannedLine line;
    std::vector<Entry> entries;
    std::int64_t kb = 0;
};

// One choice group: the key under which its item is stored in the choices, and the expected row
// for each item. A row's position is its item number and the row count bounds the items tried, so
// a row left out would shift those after it and leave the last item untested.
struct GroupRows {
    std::string control;
    std::vector<Planned> rows;  // by item
};

// What checkEveryChoice needs to exercise one pass. The inventories are filled afresh for each
// combination, then run starts the pass. The outer count is the number of files the pass walks in
// its outer loop, whether or not they yield a line; it is both the bar's expected maximum and its
// expected number of steps.
struct PassTable {
    std::function<void(Search&)> inventories;
    std::function<void(Search&)> run;
    std::string bar;
    int outerCount = 0;
    std::vector<GroupRows> groups;  // in the order the pass handles them
};

// Counts like an odometer whose first wheel turns fastest: an item that reaches its group's row
// count goes back to 0 and carries into the next group. With three groups of four rows, {3,0,0}
// becomes {0,1,0}, and {3,3,3} wraps to {0,0,0}. There must be at least as many groups as items.
bool nextChoice(std::vector<int>& items, const std::vector<GroupRows>& groups) {
    for (std::size_t g = 0; g < items.size(); ++g) {
        if (++items[g] < static_cast<int>(groups[g].rows.size())) return true;
        items[g] = 0;
    }
    // Every wheel has wrapped, so the items are all 0 again and each combination has been seen
    // once.
    return false;
}

// Each combination of items: the pair's decision shows each group's row in the pass's order; an item 0 row
// only while the filter is off; all at item 0 with the filter on, the pass does nothing past its maximum.
void checkEveryChoice(const PassTable& pass) {
    for (const bool filter : {false, true}) {
        std::vector<int> items(pass.groups.size(), 0);
        // The body runs before the first advance, so the combination with every item at 0 is
        // checked too.
        do {
            // A new Search for each combination, so that lines, entries, kilobytes and progress
            // from the one before cannot leak into the comparison.
            Search search;
            pass.inventories(search);
            search.choices.boxes["cbNRFFic"] = filter;
            std::string trace = filter ? "filtered" : "unfiltered";
            std::vector<PlannedLine> lines;
            std::vector<Entry> entries;
            std::int64_t kb = 0;
            for (std::size_t g = 0; g < items.size(); ++g) {
                search.choices.items[pass.groups[g].control] = items[g];
                trace += " " + pass.groups[g].control + "=" + std::to_string(items[g]);
                // The choice is still stored above, so the pass sees the 0; only the expected
                // output leaves the group out. With the filter off the same item contributes its
                // "Ne Rien Faire" line, without entries or kilobytes.
                if (items[g] == 0 && filter) continue;
                const Planned& planned = pass.groups[g].rows[static_cast<std::size_t>(items[g])];
                lines.push_back(planned.line);
                entries.insert(entries.end(), planned.entries.begin(), planned.entries.end());
                kb += planned.kb;
            }
            // The maximum is expected even when the pass has nothing to show.
            std::vector<std::string> progress{"max " + pass.bar + " " + std::to_string(pass.outerCount)};
            // No expected line means that the filter is on and every item is 0, and then no step
            // is expected. Otherwise there is one step per outer file, including the file that
            // matches nothing: with a count of 2, one maximum and two steps.
            if (!lines.empty()) progress.insert(progress.end(), pass.outerCount, "step " + pass.bar);
            SCOPED_TRACE(trace);

            pass.run(search);

            // Whole vectors are compared, so an additional line for a file outside the decision
            // fails as surely as a missing or misplaced one.
            EXPECT_EQ(search.view.lines, lines);
            EXPECT_EQ(search.entries(), entries);
            EXPECT_EQ(search.lists.copyTotalKB, kb);
            EXPECT_EQ(search.progress.events, progress);
        } while (nextChoice(items, pass.groups));
    }
}

// DC acts on the R2 copy, DB on the R1 copy and DA on the pair itself. For items 1, 2 and 3 in
// that order, the lines are DC.01, DB.02 and DA.03, the entries are a copy to /rdc, a deletion in
// /rdb and a deletion of the R2 file, and the total is 4 KB. The entries are compared as a plan
// and not carried out.
TEST(FileRows, DuplicatesShowDcThenDbThenDa) {
    checkEveryChoice({
        [](Search& s) {
            // Only x.txt has a counterpart; "lonely" and "y" differ in name and size. "lonely"
            // comes first, so the walk must pass a file without a duplicate before it reaches the
            // pair.
            s.inR1("/a", "lonely", 1).inR1("/a", "x.txt", 5000);
            s.inR2("/b", "y", 7).inR2("/a", "x.txt", 5000);
        },
        [](Search& s) { s.duplicates(); },
        "pbD",
        2,
        {{"rgDC",
          {{line("[DC.00]", clRed, "Ne Rien Faire")},
           {line("[DC.01]", clRed, "Copier    ", "/r2/a/x.txt vers ", clBlue, "/rdc/a/", clGreen),
            {copy("/r2/a/x.txt", "/rdc/a/x.txt")},
            4},
           {line("[DC.02]", clRed, "Supprimer ", "/r2/a/x.txt dans ", clRed, "/rdc/a/", clGreen),
            {del("/rdc/a/x.txt")}},
           {line("[DC.03]", clRed, "Déplacer  ", "/r2/a/x.txt dans ", clGreen, "/rdc/a/", clGreen),
            {move("/r2/a/x.txt", "/rdc/a/x.txt")}}}},
         {"rgDB",
          {{line("[DB.00]", clRed, "Ne Rien Faire")},
           {line("[DB.01]", clRed, "Copier    ", "/r1/a/x.txt vers ", clBlue, "/rdb/a/", clGreen),
            {copy("/r1/a/x.txt", "/rdb/a/x.txt")},
            4},
           {line("[DB.02]", clRed, "Supprimer ", "/r1/a/x.txt dans ", clRed, "/rdb/a/", clGreen),
            {del("/rdb/a/x.txt")}},
           {line("[DB.03]", clRed, "Déplacer  ", "/r1/a/x.txt dans ", clGreen, "/rdb/a/", clGreen),
            {move("/r1/a/x.txt", "/rdb/a/x.txt")}}}},
         {"rgDA",
          {{line("[DA.00]", clRed, "Ne Rien Faire")},
           {line("[DA.01]", clRed, "Supprimer doublons ", "/r1/a/x.txt et ", clRed, "/r2/a/x.txt", clRed),
            {del("/r1/a/x.txt"), del("/r2/a/x.txt")}},
           {line("[DA.02]", clRed, "Supprimer ", "/r1/a/x.txt", clRed, " et conserver /r2/a/x.txt", clGreen),
            {del("/r1/a/x.txt")}},
           {line("[DA.03]", clRed, "Supprimer ", "/r2/a/x.txt", clRed, " et conserver /r1/a/x.txt", clGreen),
            {del("/r2/a/x.txt")}}}}},
    });
}

TEST(FileRows, OnlyInR1ShowsEbThenEa) {
    checkEveryChoice({
        [](Search& s) {
            // "both" is on each side and must yield no line, yet it counts in the bar's maximum of
            // 2.
            s.inR1("/a", "both").inR1("/a", "x.txt", 5000);
            s.inR2("/a", "both");
        },
        [](Search& s) { s.onlyInR1(); },
        "pbE",
        2,
        {{"rgEB",
          {{line("[EB.00]", clBlue, "Ne Rien Faire")},
           {line("[EB.01]", clBlue, "Copier    ", "/r1/a/x.txt dans ", clBlue, "/re/a/", clGreen),
            {copy("/r1/a/x.txt", "/re/a/x.txt")},
            4},
           {line("[EB.02]", clBlue, "Supprimer ", "/r1/a/x.txt dans ", clRed, "/re/a/", clGreen),
            {del("/re/a/x.txt")}},
           {line("[EB.03]", clBlue, "Déplacer  ", "/r1/a/x.txt dans ", clGreen, "/re/a/", clGreen),
            {move("/r1/a/x.txt", "/re/a/x.txt")}}}},
         {"rgEA",
          {{line("[EA.00]", clBlue, "Ne Rien Faire")},
           {line("[EA.01]", clBlue, "Supprimer ", "/r1/a/x.txt", clRed), {del("/r1/a/x.txt")}},
           {line("[EA.02]", clBlue, "Copier    ", "/r1/a/x.txt vers ", clBlue, "/r2/a/", clGreen),
            {copy("/r1/a/x.txt", "/r2/a/x.txt")},
            4},
           {line("[EA.03]", clBlue, "Déplacer  ", "/r1/a/x.txt vers ", clGreen, "/r2/a/", clGreen),
            {move("/r1/a/x.txt", "/r2/a/x.txt")}}}}},
    });
}

TEST(FileRows, OnlyInR2ShowsFbThenFa) {
    checkEveryChoice({
        [](Search& s) {
            s.inR1("/a", "both");
            // R2 holds two files and R1 one, so the expected maximum of 2 shows that this pass
            // walks R2. Here the file that yields the lines comes first and the one without any
            // comes last.
            s.inR2("/b", "y.txt", 3000).inR2("/a", "both");
        },
        [](Search& s) { s.onlyInR2(); },
        "pbF",
        2,
        {{"rgFB",
          {{line("[FB.00]", clGreen, "Ne Rien Faire")},
           {line("[FB.01]", clGreen, "Copier    ", "/r2/b/y.txt dans ", clBlue, "/rf/b/", clGreen),
            {copy("/r2/b/y.txt", "/rf/b/y.txt")},
            2},
           {line("[FB.02]", clGreen, "Supprimer ", "/r2/b/y.txt dans ", clRed, "/rf/b/", clGreen),
            {del("/rf/b/y.txt")}},
           // The one move line with a single blank after its verb and a black target.
           {line("[FB.03]", clGreen, "Déplacer ", "/r2/b/y.txt dans ", clGreen, "/rf/b/", clBlack),
            {move("/r2/b/y.txt", "/rf/b/y.txt")}}}},
         {"rgFA",
          {{line("[FA.00]", clGreen, "Ne Rien Faire")},
           {line("[FA.01]", clGreen, "Supprimer ", "/r2/b/y.txt", clRed), {del("/r2/b/y.txt")}},
           {line("[FA.02]", clGreen, "Copier    ", "/r2/b/y.txt vers ", clBlue, "/r1/b/", clGreen),
            {copy("/r2/b/y.txt", "/r1/b/y.txt")},
            2},
           {line("[FA.03]", clGreen, "Déplacer  ", "/r2/b/y.txt vers ", clGreen, "/r1/b/", clGreen),
            {move("/r2/b/y.txt", "/r1/b/y.txt")}}}}},
    });
}

// x.txt is newer in R1 (stamp 9 against 7); "same" has equal stamps and yields nothing whatever its sizes.
TEST(FileRows, SamePathShowsGbThenGcThenGa) {
    // GA.02, GA.03, GA.06, GA.07, GA.10 and GA.11 name a fixed side, while GA.04, GA.05, GA.08,
    // GA.09, GA.12 and GA.13 pick the newer or older file. As R1 is newer here, GA.06 and GA.08
    // expect the same copy; only the test with exchanged stamps tells such pairs apart. GA.00 is
    // spelled in lower case, unlike item 0 of the other groups.
    const std::string f1 = "/r1/a/x.txt";
    const std::string f2 = "/r2/a/x.txt";
    checkEveryChoice({
        [](Search& s) {
            // The two sides list their files in opposite orders, so pairing by position would
            // fail.
            s.inR1("/a", "same", 1, 5).inR1("/a", "x.txt", 5000, 9);
            s.inR2("/a", "x.txt", 3000, 7).inR2("/a", "same", 2, 5);
        },
        [](Search& s) { s.samePath(); },
        "pbG",
        2,
        {{"rgGB",
          {{line("[GB.00]", clOlive, "Ne Rien Faire")},
           {line("[GB.01]", clOlive, "Copier    ", f1 + " dans ", clBlue, "/rgb/a/", clGreen),
            {copy(f1, "/rgb/a/x.txt")},
            4},
           {line("[GB.02]", clOlive, "Supprimer ", f1 + " dans ", clRed, "/rgb/a/", clGreen),
            {del("/rgb/a/x.txt")}},
           {line("[GB.03]", clOlive, "Déplacer  ", f1 + " dans ", clGreen, "/rgb/a/", clGreen),
            {move(f1, "/rgb/a/x.txt")}}}},
         {"rgGC",
          {{line("[GC.00]", clOlive, "Ne Rien Faire")},
           {line("[GC.01]", clOlive, "Copier    ", f2 + " dans ", clBlue, "/rgc/a/", clGreen),
            {copy(f2, "/rgc/a/x.txt")},
            2},
           {line("[GC.02]", clOlive, "Supprimer ", f2 + " dans ", clRed, "/rgc/a/", clGreen),
            {del("/rgc/a/x.txt")}},
           {line("[GC.03]", clOlive, "Déplacer  ", f2 + " dans ", clGreen, "/rgc/a/", clGreen),
            {move(f2, "/rgc/a/x.txt")}}}},
         {"rgGA",
          {{line("[GA.00]", clOlive, "Ne rien faire")},
           {line("[GA.01]", clOlive, "Supprimer ", f1 + " et ", clRed, f2, clRed), {del(f1), del(f2)}},
           {line("[GA.02]", clOlive, "Supprimer ", f1, clRed, " et conserver " + f2, clGreen), {del(f1)}},
           {line("[GA.03]", clOlive, "Supprimer ", f2, clRed, " et conserver " + f1, clGreen), {del(f2)}},
           {line("[GA.04]", clOlive, "Supprimer ", f1, clRed), {del(f1)}},
           {line("[GA.05]", clOlive, "Supprimer ", f2, clRed), {del(f2)}},
           {line("[GA.06]", clOlive, "Copier    ", f1 + " vers ", clGreen, f2, clBlue), {copy(f1, f2)}, 4},
           {line("[GA.07]", clOlive, "Copier    ", f2 + " vers ", clGreen, f1, clBlue), {copy(f2, f1)}, 2},
           {line("[GA.08]", clOlive, "Copier    ", f1 + " vers ", clGreen, f2, clBlue), {copy(f1, f2)}, 4},
           {line("[GA.09]", clOlive, "Copier    ", f2 + " vers ", clGreen, f1, clBlue), {copy(f2, f1)}, 2},
           {line("[GA.10]", clOlive, "Déplacer  ", f1 + " vers ", clRed, f2, clBlue), {move(f1, f2)}},
           {line("[GA.11]", clOlive, "Déplacer  ", f2 + " vers ", clRed, f1, clBlue), {move(f2, f1)}},
           {line("[GA.12]", clOlive, "Déplacer  ", f1 + " vers ", clRed, f2, clBlue), {move(f1, f2)}},
           {line("[GA.13]", clOlive, "Déplacer  ", f2 + " vers ", clRed, f1, clBlue), {move(f2, f1)}}}}},
    });
}

// Newer and older by stamp, compared as unsigned numbers: 0x80000000 (2044) is later than 0x7FFFFFFF.
TEST(FileRows, NewerAndOlderCompareStampsUnsigned) {
    const std::string f1 = "/r1/x";
    const std::string f2 = "/r2/x";
    // One stamp pair with one GA item, and what must come out. The third piece shows which file
    // the line names first, which tells whether the newer or the older was picked. The kilobytes
    // follow the file copied: 4 for the R1 file of 5000 bytes, 2 for the R2 file of 3000.
    struct Case {
        platform::Stamp stamp1, stamp2;
        int ga;
        std::string piece3;
        Entry entry;
        std::int64_t kb;
    };
    // Six items are tried with R1 newer, then with R2 newer, and each must turn to the other file.
    // Read as signed 32-bit numbers, 0x80000000 would be negative and so the older, which would
    // reverse these twelve rows. The last two use small stamps, where signed and unsigned order
    // agree.
    const Case cases[] = {
        {0x80000000u, 0x7FFFFFFFu, 4, f1, del(f1), 0},
        {0x80000000u, 0x7FFFFFFFu, 5, f2, del(f2), 0},
        {0x80000000u, 0x7FFFFFFFu, 8, f1 + " vers ", copy(f1, f2), 4},
        {0x80000000u, 0x7FFFFFFFu, 9, f2 + " vers ", copy(f2, f1), 2},
        {0x80000000u, 0x7FFFFFFFu, 12, f1 + " vers ", move(f1, f2), 0},
        {0x80000000u, 0x7FFFFFFFu, 13, f2 + " vers ", move(f2, f1), 0},
        {0x7FFFFFFFu, 0x80000000u, 4, f2, del(f2), 0},
        {0x7FFFFFFFu, 0x80000000u, 5, f1, del(f1), 0},
        {0x7FFFFFFFu, 0x80000000u, 8, f2 + " vers ", copy(f2, f1), 2},
        {0x7FFFFFFFu, 0x80000000u, 9, f1 + " vers ", copy(f1, f2), 4},
        {0x7FFFFFFFu, 0x80000000u, 12, f2 + " vers ", move(f2, f1), 0},
        {0x7FFFFFFFu, 0x80000000u, 13, f1 + " vers ", move(f1, f2), 0},
        {2, 1, 8, f1 + " vers ", copy(f1, f2), 4},
        {1, 2, 8, f2 + " vers ", copy(f2, f1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("GA." + std::to_string(c.ga) + " stamps " + std::to_string(c.stamp1) + " " +
                     std::to_string(c.stamp2));
        Search search;
        search.inR1("", "x", 5000, c.stamp1).inR2("", "x", 3000, c.stamp2);
        search.choices.items["rgGA"] = c.ga;
        search.samePath();
        // An assertion that stops the test, because the next check reads the first line and would
        // index an empty vector if the pass showed nothing.
        ASSERT_EQ(search.view.lines.size(), 1u);
        EXPECT_EQ(search.view.lines[0].piece3, c.piece3);
        EXPECT_EQ(search.entries(), std::vector<Entry>{c.entry});
        EXPECT_EQ(search.lists.copyTotalKB, c.kb);
    }
}

}  // namespace
