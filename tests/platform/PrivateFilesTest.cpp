// What the program trusts when it reads its own files back: a directory or file that is a link, belongs to
// another user, or is open to group or others is refused and left as it is; a fifo is refused without
// waiting for a writer.
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/Platform.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::runningAsRoot;
using fopa::test::statOf;
using fopa::test::TempTree;
using fopa::test::treeOf;

// Checks which directories and files the platform accepts as private, in two parameterised suites.
// Each row of a table gives a name, a function that builds a small tree and returns the path to
// ask for, and the expected error. The test body takes a snapshot of the tree, makes the call and
// compares, so that a refusal is also shown to have changed nothing. Rows that need a foreign
// owner clear `possible` when chown fails, and the test is then skipped.
constexpr uid_t kOtherUser = 65534;

struct DirectoryCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique in its table and hold
    // only letters and digits.
    const char* name;
    // Prepares the tree and returns the path to ask for; false in `possible` when this user cannot.
    std::function<std::string(TempTree&, bool& possible)> prepare;
    OsError error;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of a dump of
    // the object's bytes.
    friend void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }
};

class EnsurePrivateDirectory : public testing::TestWithParam<DirectoryCase> {};

// A refused path is left exactly as it was: nothing is made through a link, no mode is changed. An
// accepted one is a directory of ours closed to everyone else, its missing parents as well.
TEST_P(EnsurePrivateDirectory, MakesOrAcceptsOnlyADirectoryOfOursAlone) {
    const DirectoryCase& c = GetParam();
    TempTree tree;
    bool possible = true;
    const std::string path = c.prepare(tree, possible);
    if (!possible) GTEST_SKIP() << "needs root";
    const fopa::test::Tree before = treeOf(tree.root(), fopa::test::kEverything);
    // With no umask the modes on disk are exactly those the code asked for. Under a umask of 077 a
    // careless mkdir with 0777 would still come out as 0700 and pass. The mask belongs to the
    // whole process, so it is put back before any check can leave the function.
    const mode_t mask = umask(0);
    const OsError error = ensurePrivateDirectory(path);
    umask(mask);
    EXPECT_EQ(error, c.error);
    if (c.error != kOk) {
        EXPECT_EQ(treeOf(tree.root(), fopa::test::kEverything), before);
        return;
    }
    const struct stat st = statOf(path);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 takes in the setuid, setgid and sticky bits, so none of these may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    // Goes over each entry of the tree, so for state/app/journals the two parents made on the way
    // must have mode 700 as well.
    for (const auto& [entry, what] : treeOf(tree.root()))
        EXPECT_EQ(what, "<dir> mode 700") << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnsurePrivateDirectory,
    testing::Values(DirectoryCase{"freshWithItsParents",
                                  [](TempTree& tree, bool&) { return tree.path("state/app/journals"); }, kOk},
                    DirectoryCase{"freshWithATrailingSeparator",
                                  [](TempTree& tree, bool&) { return tree.path("journals/"); }, kOk},
                    DirectoryCase{"existingOfOurs",
                                  [](TempTree& tree, bool&) {
                                      mkdir(tree.path("journals").c_str(), 0700);
                                      return tree.path("journals");
                                  },
                                  kOk},
                    DirectoryCase{"linkToADirectoryOfOurs",
                                  [](TempTree& tree, bool&) {
                                      mkdir(tree.path("real").c_str(), 0700);
                                      // The target is relative to the link's own directory. It is
                                      // a directory that would be accepted under its own name, so
                                      // the link is the only ground for refusal.
                                      symlink("real", tree.path("journals").c_str());
                                      return tree.path("journals");
                                  },
                                  kErrNotPrivate},
                    // The separator would make the kernel follow the link.
                    DirectoryCase{"linkWithATrailingSeparator",
                                  [](TempTree& tree, bool&) {
                                      mkdir(tree.path("real").c_str(), 0700);
                                      symlink("real", tree.path("journals").c_str());
                                      return tree.path("journals/");
                                  },
                                  kErrNotPrivate},
                    DirectoryCase{"danglingLink",
                                  [](TempTree& tree, bool&) {
                                      // Nothing stands at the target, so a check that followed the
                                      // link would see a missing path and go on to create it. The
                                      // tree comparison would then find "made-through".
                                      symlink("made-through", tree.path("journals").c_str());
                                      return tree.path("journals");
                                  },
                                  kErrNotPrivate},
                    DirectoryCase{"openToOthers",
                                  [](TempTree& tree, bool&) {
                                      mkdir(tree.path("journals").c_str(), 0700);
                                      // The mode is set apart from mkdir because the umask filters
                                      // mkdir's mode: under 077 a request for 0755 would give
                                      // 0700, and the directory would rightly be accepted.
                                      chmod(tree.path("journals").c_str(), 0755);
                                      return tree.path("journals");
                                  },
                                  kErrNotPrivate},
                    DirectoryCase{"anotherUsers",
                                  [](TempTree& tree, bool& possible) {
                                      mkdir(tree.path("journals").c_str(), 0700);
                                      // Giving a directory away takes privilege. Without it chown
                                      // fails and the case is skipped rather than run on a
                                      // directory that is still ours.
                                      possible =
                                          chown(tree.path("journals").c_str(), kOtherUser, kOtherUser) == 0;
                                      return tree.path("journals");
                                  },
                                  kErrNotPrivate},
                    DirectoryCase{"aFileOfOurs",
                                  [](TempTree& tree, bool&) {
                                      std::string path = tree.file("journals");
                                      // Owner and mode are those of a private file, which leaves
                                      // the kind as the only thing wrong.
                                      chmod(path.c_str(), 0600);
                                      return path;
                                  },
                                  kErrNotPrivate}),
    [](const testing::TestParamInfo<DirectoryCase>& testCase) { return std::string(testCase.param.name); });

struct FileCase {
    const char* name;
    std::function<std::string(TempTree&, bool& possible)> prepare;
    OsError error;
    friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
};

class PrivateFile : public testing::TestWithParam<FileCase> {};

// The length is given because the bytes hold a NUL, at which a plain C string would end: 7 for the
// word, 2 for the line end, 1 for the NUL, 1 for \xE9 and 4 for " end" make 15. It must follow any
// change to the text.
const std::string kBytes("journal\r\n\0\xE9 end", 15);

// Makes a file with the known bytes and exactly the mode asked for; the chmod after creation keeps
// the umask out of it.
std::string fileOfOurs(TempTree& tree, const std::string& name, mode_t mode) {
    std::string path = tree.file(name, kBytes);
    chmod(path.c_str(), mode);
    return path;
}

// readPrivateFile reads exactly the file's bytes or refuses and gives none; checkPrivateFile agrees with it
// on every case.
TEST_P(PrivateFile, IsReadOnlyWhenItIsARegularFileOfOursAlone) {
    const FileCase& c = GetParam();
    TempTree tree;
    bool possible = true;
    const std::string path = c.prepare(tree, possible);
    if (!possible) GTEST_SKIP() << "needs root";
    const fopa::test::Tree before = treeOf(tree.root(), fopa::test::kEverything);
    EXPECT_EQ(checkPrivateFile(path), c.error);
    // Starts with old content so that a refusal which forgot to clear the output would show.
    std::string bytes = "stale";
    // A read that waited on the fifo for a writer would end the test program here.
    alarm(10);
    const OsError error = readPrivateFile(path, bytes);
    // Cancels the pending alarm, or its SIGALRM would end the program in some later test.
    alarm(0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(bytes, c.error == kOk ? kBytes : "");
    EXPECT_EQ(treeOf(tree.root(), fopa::test::kEverything), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFile,
    testing::Values(
        FileCase{"ours", [](TempTree& tree, bool&) { return fileOfOurs(tree, "j", 0600); }, kOk},
        FileCase{"readOnlyOfOurs", [](TempTree& tree, bool&) { return fileOfOurs(tree, "j", 0400); }, kOk},
        FileCase{"readableByOthers", [](TempTree& tree, bool&) { return fileOfOurs(tree, "j", 0644); },
                 kErrNotPrivate},
        FileCase{"writableByTheGroup", [](TempTree& tree, bool&) { return fileOfOurs(tree, "j", 0620); },
                 kErrNotPrivate},
        FileCase{"linkToAFileOfOurs",
                 [](TempTree& tree, bool&) {
                     // The file behind the link would pass by itself, with the right owner and
                     // mode 0600, so a reader that followed the link would accept it.
                     fileOfOurs(tree, "real", 0600);
                     symlink("real", tree.path("j").c_str());
                     return tree.path("j");
                 },
                 kErrNotPrivate},
        FileCase{"fifo",
                 [](TempTree& tree, bool&) {
                     // Opening a fifo for reading blocks until a writer comes, unless it is opened
                     // with O_NONBLOCK. Its owner and mode are fine, so only its kind can refuse
                     // it.
                     mkfifo(tree.path("j").c_str(), 0600);
                     return tree.path("j");
                 },
                 kErrNotPrivate},
        FileCase{"directory",
                 [](TempTree& tree, bool&) {
                     // A directory can be opened for reading without error, so a successful open
                     // is not enough: the kind has to be looked at too.
                     mkdir(tree.path("j").c_str(), 0700);
                     return tree.path("j");
                 },
                 kErrNotPrivate},
        FileCase{"anotherUsers",
                 [](TempTree& tree, bool& possible) {
                     std::string path = fileOfOurs(tree, "j", 0600);
                     possible = chown(path.c_str(), kOtherUser, kOtherUser) == 0;
                     return path;
                 },
                 kErrNotPrivate},
        FileCase{"missing", [](TempTree& tree, bool&) { return tree.path("j"); }, ENOENT}),
    [](const testing::TestParamInfo<FileCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
