/*
 * Builds action lists through addAction and checks their order, head bookkeeping and copy total,
 * then checks how two paths are judged to lie on one drive or on two. The list tests walk the next
 * links from the head, which also carries the count and the last pointer. The drive tests compare
 * onDifferentDrives with device numbers read directly by stat, and then DriveCache with
 * onDifferentDrives. Each test makes its own lists or temporary tree, so no order between them
 * matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Func.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using fopa::test::TempTree;

namespace {

std::vector<std::string> sourcesOf(const act* list) {
    std::vector<std::string> out;
    for (; list; list = list->next)
        out.push_back(list->src);
    return out;
}

// Gives nothing when stat fails, so a path absent on this machine can be told from one on another
// device.
std::optional<dev_t> deviceByStat(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_dev;
}

TEST(AddAction, AppendingKeepsHeadCountAndTail) {
    ActionLists lists;
    ActList& list = lists.actList1;
    addAction(lists, list, ACT_MKDIR, "/r/a", "", 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list->last, list);
    EXPECT_EQ(list->next, nullptr);

    // The raw pointer is kept because list is a reference that would follow a replaced head;
    // comparing them later shows that appending left the first entry in place.
    act* const head = list;
    addAction(lists, list, ACT_COPY, "/r/b", "/s/b", 0);
    addAction(lists, list, ACT_DEL, "/r/c", "", 0);
    EXPECT_EQ(list, head);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(list->last->src, "/r/c");
    EXPECT_EQ(list->last->next, nullptr);
    EXPECT_EQ(sourcesOf(list), (std::vector<std::string>{"/r/a", "/r/b", "/r/c"}));
    EXPECT_EQ(list->next->dst, "/s/b");
}

TEST(AddAction, RemovalsArePrependedWithTheNewHeadCounting) {
    ActionLists lists;
    ActList& list = lists.actList3;
    addAction(lists, list, ACT_RMDIR, "/r/a", "", 0);
    EXPECT_EQ(list->count, 1);
    addAction(lists, list, ACT_RMDIR, "/r/a/b", "", 0);
    addAction(lists, list, ACT_RMDIR, "/r/a/b/c", "", 0);
    // The deepest directory comes first, so a walk from the head meets each directory before its
    // parent.
    EXPECT_EQ(list->src, "/r/a/b/c");
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(sourcesOf(list), (std::vector<std::string>{"/r/a/b/c", "/r/a/b", "/r/a"}));
}

// Removals are put in front across the list's blocks too: the last one added is read first.
TEST(AddAction, RemovalsKeepTheirReverseOrderAcrossBlocks) {
    ActionLists lists;
    const int added = 20'000;
    for (int i = 0; i < added; ++i)
        addAction(lists, lists.actList3, ACT_RMDIR, "/r/" + std::to_string(i), "", 0);
    EXPECT_EQ(countOf(lists.actList3), added);
    int expected = added;
    int misplaced = 0;
    // expected is lowered before each comparison: the head must be /r/19999 and the tail /r/0.
    // Ending at 0 also proves that the walk met exactly 20000 entries.
    for (const act* a = lists.actList3; a; a = a->next)
        misplaced += a->src != "/r/" + std::to_string(--expected);
    EXPECT_EQ(expected, 0);
    EXPECT_EQ(misplaced, 0);
}

TEST(AddAction, OnlyCopiesAddTheirWholeKilobytes) {
    struct Case {
        std::int32_t kind;
        std::int64_t size;
        std::int64_t addedKB;
    } const cases[] = {
        {ACT_COPY, 0, 0},
        {ACT_COPY, 1023, 0},
        {ACT_COPY, 1024, 1},
        {ACT_COPY, 5000, 4},
        {ACT_COPY, std::int64_t{5} << 32, std::int64_t{5} << 22},  // beyond 32 bits
        {ACT_MKDIR, 5000, 0},
        {ACT_RMDIR, 5000, 0},
        {ACT_DEL, 5000, 0},
        {ACT_MOVE, 5000, 0},
        {ACT_MOVE2, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << c.size);
        ActionLists lists;
        // Starting from 7 shows that the size is added to the total and does not replace it: 5000
        // bytes hold 4 whole kilobytes, so the copy gives 11, while a move of that size leaves 7.
        lists.copyTotalKB = 7;
        ActList list;
        addAction(lists, list, c.kind, "/r/f", "/s/f", c.size);
        EXPECT_EQ(lists.copyTotalKB, 7 + c.addedKB);
    }
}

TEST(FreeActionList, EmptiesAnyListWithoutRecursing) {
    ActList empty;
    empty.clear();
    EXPECT_EQ(empty, nullptr);
    ActionLists lists;
    ActList list;
    // With a million entries, a release that called itself once per entry would risk exhausting
    // the stack.
    for (int i = 0; i < 1'000'000; ++i)
        addAction(lists, list, ACT_DEL, "/r/f", "", 0);
    EXPECT_EQ(countOf(list), 1'000'000);
    list.clear();
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(countOf(static_cast<const act*>(nullptr)), 0);
}

TEST(OnDifferentDrives, SameDirectoryAndMissingTargetsUseTheirAncestor) {
    TempTree tree;
    const std::string file = tree.file("a.txt", "x");
    EXPECT_FALSE(onDifferentDrives(file, tree.root()));
    EXPECT_FALSE(onDifferentDrives(file, tree.path("missing/deeper/b.txt")));
    // Unknown devices count as the same drive.
    EXPECT_FALSE(onDifferentDrives(file, ""));
    EXPECT_FALSE(onDifferentDrives("", ""));
}

TEST(OnDifferentDrives, OtherFileSystemsAreOtherDrives) {
    TempTree tree;
    const std::string file = tree.file("a.txt", "x");
    const auto here = deviceByStat(tree.root());
    ASSERT_TRUE(here);
    int checked = 0;
    for (const std::string other : {"/proc", "/dev/shm"}) {
        const auto there = deviceByStat(other);
        // A path that is missing, or on the temporary directory's own device, proves nothing here
        // and is not counted.
        if (!there || *there == *here) continue;
        ++checked;
        SCOPED_TRACE(other);
        EXPECT_TRUE(onDifferentDrives(file, other));
        // The missing parent forces the search up to an existing ancestor, this time on the source
        // side.
        EXPECT_TRUE(onDifferentDrives(other + "/fopa-missing/x.txt", file));
    }
    if (checked == 0) GTEST_SKIP() << "no other file system beside the temporary directory";
}

TEST(OnDifferentDrives, TheCacheOfOneSearchAgreesWithTheDirectTest) {
    TempTree tree;
    const std::string file = tree.file("sub/a.txt", "x");
    const std::string sibling = tree.file("sub/b.txt", "y");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {file, tree.root()}, {sibling, tree.path("missing/deeper")},
        {file, "/dev/shm"},  {"/dev/shm/fopa-missing/x.txt", tree.root()},
        {file, "/proc"},     {"top-level-relative.txt", tree.root()},
    };
    // One cache serves all pairs and both rounds, so an answer kept for one path and wrongly given
    // for another would show as a disagreement.
    DriveCache cache;
    for (int round = 0; round < 2; ++round)  // the second round answers from the cache
        for (const auto& [source, target] : cases) {
            SCOPED_TRACE(source + " -> " + target);
            EXPECT_EQ(cache.onDifferentDrives(source, target), onDifferentDrives(source, target));
        }
}

}  // namespace
