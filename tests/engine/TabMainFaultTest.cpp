// Faults in the middle of a scan, injected where the walks open and read directories: whatever directory
// fails, alone or with the pool of readers, the rest of the tree is recorded, the side counts as failed or
// incomplete, the user is told which directory and the system's reason, and the scan changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/TabMain.h"
#include "platform/Platform.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/SessionPorts.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

using platform::errorText;
using platform::kOk;
using platform::OsError;
using Op = FaultyFileOps::Op;

// Two files in the root, one in a sibling that reads well, two below the one that fails.
void layTree(TempTree& tree) {
    tree.file("r1/a.txt", "a");
    tree.file("r1/ok/k.txt", "k");
    tree.file("r1/bad/x.txt", "x");
    tree.file("r1/bad/deep/y.txt", "y");
}

struct ScanFault {
    const char* name;
    const char* where;  // the directory the fault strikes, in the tree ("r1" is the scanned root)
    Op op;
    OsError error;                   // kOk: the directory vanishes just before it is opened
    OsError reason;                  // what the scan reports and the user is told
    std::vector<std::string> files;  // the side's files afterwards, sorted
};

const std::vector<ScanFault>& scanFaults() {
    static const std::vector<ScanFault> cases = {
        {"a sub-directory that cannot be opened",
         "r1/bad",
         Op::OpenDirectory,
         EACCES,
         EACCES,
         {"/a.txt", "/ok/k.txt"}},
        {"a sub-directory whose read fails", "r1/bad", Op::ReadDirectory, EIO, EIO, {"/a.txt", "/ok/k.txt"}},
        {"a sub-directory that vanishes before it is opened",
         "r1/bad",
         Op::OpenDirectory,
         kOk,
         ENOENT,
         {"/a.txt", "/ok/k.txt"}},
        {"a deeper directory that vanishes",
         "r1/bad/deep",
         Op::OpenDirectory,
         kOk,
         ENOENT,
         {"/a.txt", "/bad/x.txt", "/ok/k.txt"}},
        {"a root that cannot be opened", "r1", Op::OpenDirectory, EACCES, EACCES, {}},
        {"a root whose read fails", "r1", Op::ReadDirectory, EIO, EIO, {}},
        {"a root that vanishes after it was found", "r1", Op::OpenDirectory, kOk, ENOENT, {}},
    };
    return cases;
}

bool atRoot(const ScanFault& c) {
    return std::string(c.where) == "r1";
}

void plant(FaultyFileOps& ops, const ScanFault& c, const std::string& path) {
    if (c.error != kOk)
        ops.failDirectory(c.op, path, c.error);
    else
        ops.beforeDirectory(c.op, path, [path] { std::filesystem::remove_all(path); });
}

std::vector<std::string> sortedFiles(const Inventory& side) {
    std::vector<std::string> files;
    for (const fic* entry = side.files; entry; entry = entry->next)
        files.push_back(listingLine(*entry));
    std::sort(files.begin(), files.end());
    return files;
}

// The tree as it was, but for what the fault removed.
Tree without(Tree tree, const std::string& removed) {
    std::erase_if(tree, [&](const auto& entry) {
        return entry.first == removed || entry.first.starts_with(removed + "/");
    });
    return tree;
}

void expectTreeKept(const ScanFault& c, const Tree& before, const TempTree& tree) {
    const std::string relative = std::string(c.where);
    EXPECT_EQ(treeOf(tree.root()), c.error == kOk ? without(before, relative) : before);
}

TEST(ScanFaults, TheWalkRecordsTheRestAndReportsTheDirectoryWithItsReason) {
    for (const ScanFault& c : scanFaults()) {
        for (const std::size_t workers : {std::size_t(1), std::size_t(4)}) {
            SCOPED_TRACE(std::string(c.name) + ", readers: " + std::to_string(workers));
            TempTree tree;
            layTree(tree);
            const Tree before = treeOf(tree.root());
            FaultyFileOps ops;
            plant(ops, c, tree.path(c.where));
            ProgramState state;
            NoPump pump;
            WalkContext ctx{state, pump, ops, nullptr, {}, workers};

            walkTree(ctx, kWalkR1, tree.path("r1"), "*.*", "", true, platform::kAttrAny);

            EXPECT_EQ(sortedFiles(state.r1), c.files);
            EXPECT_EQ(ctx.report.rootFailed, atRoot(c));
            if (atRoot(c)) {
                EXPECT_EQ(ctx.report.rootError, c.reason);
                EXPECT_TRUE(ctx.report.unreadableDirs.empty());
            } else {
                EXPECT_EQ(ctx.report.unreadableDirs, std::vector<std::string>{tree.path(c.where)});
                EXPECT_EQ(ctx.report.unreadableError(0), c.reason);
            }
            EXPECT_GE(ops.calls(Op::ReadDirectory), 1);  // every read went through the seam
            expectTreeKept(c, before, tree);
        }
    }
}

// The session's seam is the fault seam; the removal test uses the fixture's own one.
class ScanFaultSession : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        session.setFileOps(ops);
    }
    FaultyFileOps ops;
};

// One message names the directory and the system's reason; an unattended run stops before searching.
TEST_F(ScanFaultSession, TheUserIsToldTheDirectoryAndTheSystemsReason) {
    for (const ScanFault& c : scanFaults()) {
        SCOPED_TRACE(c.name);
        TempTree trees;
        layTree(trees);
        const Tree before = treeOf(trees.root());
        FaultyFileOps faulty;
        plant(faulty, c, trees.path(c.where));
        session.setFileOps(faulty);
        controls.setText("edDossier1", trees.path("r1"));
        questions = {};

        session.scan(Side::R1);

        const std::string scanned = trees.path("r1");
        const std::string told = atRoot(c) ? "\n=> ce répertoire n'a pas pu être lu : " + errorText(c.reason)
                                           : "\n=> 1 sous-répertoire n'a pas pu être lu :\n   " +
                                                 trees.path(c.where) + " : " + errorText(c.reason);
        EXPECT_EQ(questions.asked,
                  std::vector<std::string>{"message: Parcours de R1 incomplet : " + scanned + told});
        const SideScan& scan = session.sideScan(Side::R1);
        EXPECT_EQ(scan.failed(), atRoot(c));
        EXPECT_TRUE(scan.incomplete());
        EXPECT_EQ(sortedFiles(session.state().r1), c.files);
        // The unattended runs stop before searching, with a line of their own.
        const std::string line = cmdline::scanFailureLine(Side::R1, scan);
        EXPECT_NE(line.find("Recherche annulée"), std::string::npos) << line;
        if (atRoot(c)) {
            EXPECT_NE(line.find(errorText(c.reason)), std::string::npos) << line;
        }
        expectTreeKept(c, before, trees);
        session.setFileOps(ops);
    }
}

// The removal walk reads through the seam too: a directory it cannot read keeps the empty directories below
// it, and the user learns which and why; the others are removed.
TEST_F(ScanFaultSession, TheRemovalNamesTheDirectoryItCouldNotRead) {
    tree.dir("d/empty");
    tree.dir("d/locked/inner");
    ops.failDirectory(Op::OpenDirectory, tree.path("d/locked"), EACCES);
    questions.texts = {tree.path("d")};

    session.removeEmptyDirectories();

    EXPECT_EQ(listNames(tree.path("d")), std::vector<std::string>{"locked"});
    EXPECT_EQ(listNames(tree.path("d/locked")), std::vector<std::string>{"inner"});
    ASSERT_EQ(questions.asked.size(), 2u);  // the input box, then the message
    EXPECT_EQ(questions.asked[1], "message: Suppression incomplète : " + tree.path("d") + "\n=> " +
                                      tree.path("d/locked") + " : " + errorText(EACCES));
}

}  // namespace
}  // namespace fopa::test
