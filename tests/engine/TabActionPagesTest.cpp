// The action pages: the command line of each entry, the counts, and when the pages are filled.
#include <map>
#include <string>
#include <vector>

#include "engine/TabAction.h"
#include "tests/engine/TabActionSupport.h"

namespace {

using namespace fopa;
using fopa::test::CountingPump;
using fopa::test::Plan;

using Lines = std::vector<std::string>;

// The list number and the kind together decide the line: a kind that doesn't belong to its list
// gives an empty string. ACT_COPY has a line in list 2 but none in list 1, and ACT_MKDIR has one
// in list 1 but none in lists 2 and 3. Both kinds of move show the same word.
TEST(ActionPages, EachEntryIsShownByItsCommandLine) {
    const struct {
        int list;
        std::int32_t kind;
        const char* src;
        const char* dst;
        const char* line;
    } cases[] = {
        {1, ACT_MKDIR, "/r/a", "", "MKDIR /r/a"},
        {2, ACT_COPY, "/r/a", "/s/a", "COPY  /r/a /s/a"},
        {2, ACT_DEL, "/r/a", "", "DEL   /r/a "},  // the blank before the empty target stays
        {2, ACT_MOVE, "/r/a", "/s/a", "MOVE  /r/a /s/a"},
        {2, ACT_MOVE2, "/r/a", "/s/a", "MOVE  /r/a /s/a"},
        {3, ACT_RMDIR, "/r/a", "", "RMDIR /r/a"},
        {1, ACT_COPY, "/r/a", "/s/a", ""},
        {2, ACT_MKDIR, "/r/a", "", ""},
        {2, ACT_RMDIR, "/r/a", "", ""},
        {3, ACT_MKDIR, "/r/a", "", ""},
    };
    for (const auto& c : cases) {
        act entry;
        entry.kind = c.kind;
        entry.src = c.src;
        entry.dst = c.dst;
        EXPECT_EQ(pageLine(c.list, entry), c.line) << "list " << c.list << " kind " << c.kind;
    }
}

// Keeps what each page was given, keyed by page number. A page missing from a map was never
// touched through that method, which lets the tests tell "not filled" from "filled with nothing".
struct RecordingPages : ActionPages {
    std::map<int, std::string> counts;
    std::map<int, std::string> summaries;
    std::map<int, Lines> lines;
    void setCount(int page, const std::string& caption) override { counts[page] = caption; }
    void setSummary(int page, const std::string& text) override { summaries[page] = text; }
    void addLine(int page, const std::string& line) override { lines[page].push_back(line); }
    // Indexing creates the entry, so clearing a page that never had lines leaves an empty list
    // under its number rather than no entry.
    void clearLines(int page) override { lines[page].clear(); }
};

// Three creations, one copy, one deletion and one entry of another kind in list 2, three removals.
void planThreeLists(Plan& plan) {
    plan.mkdir("/r/a").mkdir("/r/a/b").mkdir("/r/a/b/c");
    // The ACT_MKDIR entry is foreign to list 2: it counts in the page's caption but has no line
    // there, hence three entries against the two lines of kPage2.
    plan.add(2, ACT_COPY, "/r/f", "/s/f").add(2, ACT_MKDIR, "/r/x").add(2, ACT_DEL, "/s/g");
    // The calls go parent first while kPage3 expects the reverse, so the tests also pin the
    // display order.
    plan.rmdir("/s/a").rmdir("/s/a/b").rmdir("/s/a/b/c");
}

const Lines kPage1 = {"MKDIR /r/a", "MKDIR /r/a/b", "MKDIR /r/a/b/c"};
const Lines kPage2 = {"COPY  /r/f /s/f", "DEL   /s/g "};
const Lines kPage3 = {"RMDIR /s/a/b/c", "RMDIR /s/a/b", "RMDIR /s/a"};  // deepest first

// Each page counts the actions of its own kinds; list 2 also the bytes its copies write.
TEST(ActionPages, EachPageSaysHowManyActionsOfEachKindItHoldsAndTheBytesToCopy) {
    Plan plan;
    planThreeLists(plan);
    // With /r/f this makes two copies, and 3 * 1048576 bytes read as "3,0 Mo". The two kinds of
    // move are counted together, giving two.
    plan.add(2, ACT_COPY, "/r/big", "/s/big", 3 * 1048576).add(2, ACT_MOVE, "/r/m", "/s/m");
    plan.add(2, ACT_MOVE2, "/r/n", "/t/n", 5);
    RecordingPages pages;
    NoPump pump;
    RefreshFlags flags;
    refreshActionPages(flags, plan.lists, pages, pump);
    EXPECT_EQ(pages.summaries[1], "Créations : 3");
    EXPECT_EQ(pages.summaries[2], "Copies : 2 (3,0 Mo) - Suppressions : 1 - Déplacements : 2");
    EXPECT_EQ(pages.summaries[3], "Suppressions : 3");
    // A null list is accepted and summed up like an empty one.
    EXPECT_EQ(kindSummary(2, nullptr), "Copies : 0 (0 o) - Suppressions : 0 - Déplacements : 0");
}

TEST(ActionPages, ShowingFillsOnlyThePagesOfTheRebuiltListsOnce) {
    Plan plan;
    planThreeLists(plan);
    RecordingPages pages;
    CountingPump pump;
    RefreshFlags flags;

    // Both flags are still false here, so not even a count may be set.
    showActionPages(flags, plan.lists, pages, pump);  // before any search: nothing
    EXPECT_TRUE(pages.counts.empty());

    flags.dirActions = true;  // a directory search
    showActionPages(flags, plan.lists, pages, pump);
    // Page 2 must be absent, not "0": the directory search flag covers pages 1 and 3 only.
    EXPECT_EQ(pages.counts, (std::map<int, std::string>{{1, "3"}, {3, "3"}}));
    EXPECT_EQ(pages.lines, (std::map<int, Lines>{{1, kPage1}, {3, kPage3}}));
    EXPECT_EQ(pump.count, 6);  // once after each entry
    EXPECT_FALSE(flags.dirActions);

    showActionPages(flags, plan.lists, pages, pump);  // showing the page again changes nothing
    // Six lines here would mean the page had been filled again without being cleared.
    EXPECT_EQ(pages.lines[1].size(), 3u);

    flags.fileActions = true;  // a file search
    showActionPages(flags, plan.lists, pages, pump);
    EXPECT_EQ(pages.counts[2], "3");  // the list's count, the entry of another kind included
    EXPECT_EQ(pages.lines[2], kPage2);
    EXPECT_EQ(pages.lines[1], kPage1);
    EXPECT_FALSE(flags.fileActions);
}

TEST(ActionPages, UpdatingTwiceShowsEachListOnce) {
    Plan plan;
    planThreeLists(plan);
    RecordingPages pages;
    CountingPump pump;
    RefreshFlags flags;
    // Neither flag is set beforehand, yet all three pages are filled: unlike showActionPages, this
    // call doesn't wait for a search to raise them.
    refreshActionPages(flags, plan.lists, pages, pump);
    refreshActionPages(flags, plan.lists, pages, pump);
    EXPECT_EQ(pages.lines, (std::map<int, Lines>{{1, kPage1}, {2, kPage2}, {3, kPage3}}));
    EXPECT_FALSE(flags.dirActions || flags.fileActions);
}

TEST(ActionPages, EmptyListsShowZeroAndNoLine) {
    Plan plan;
    RecordingPages pages;
    CountingPump pump;
    RefreshFlags flags;
    refreshActionPages(flags, plan.lists, pages, pump);
    EXPECT_EQ(pages.counts, (std::map<int, std::string>{{1, "0"}, {2, "0"}, {3, "0"}}));
    // No line is ever added here, so these empty entries can only come from clearLines; a page
    // that was not cleared would be missing and fail the comparison.
    EXPECT_EQ(pages.lines, (std::map<int, Lines>{{1, {}}, {2, {}}, {3, {}}}));
}

}  // namespace
