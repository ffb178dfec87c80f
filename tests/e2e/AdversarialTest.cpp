// The built program run unattended against trees laid out to mislead it: one tree under two names, target
// directories that are R1 or R2 again. What must hold is what the user was promised, read from the trees.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/Program.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

// Runs the program in the console front end (no display) and returns its exit status, -1 for a hang.
int runConsole(const std::string& program, std::vector<std::string> arguments) {
    return runProgram(program, std::move(arguments), environmentWith()).status;
}

class Adversarial : public testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", tree_.dir("state").c_str(), 1);
        setenv("XDG_DATA_HOME", tree_.dir("data").c_str(), 1);
        program_ = tree_.dir("bin") + "/folderpact";
        std::filesystem::copy_file(FOPA_EXECUTABLE, program_);
    }
    // A profile "P" with its directories saved and the given keys.
    void profile(const std::string& keys) {
        tree_.file("bin/fopa.ini", "[P]\r\nisSaveDir=1\r\nisSaveALL=0\r\n" + keys);
    }
    int execute(const std::string& r1, const std::string& r2) {
        return runConsole(
            program_, {"-r1", r1, "-r2", r2, "-p", "P", "-x", "-f", "-q", "-logbad", tree_.path("bad.log")});
    }

    TempTree tree_;
    std::string program_;
};

// Two files of one content under a/ and b/ of R1, paired across the two paths ("Chemin Différent"). Whatever
// R2 and the target directories are called, a pair keeps at least one of its files unless its classic
// choice deletes both: a deletion "in RDB" or "in RDC" that names a file of the pair itself leaves the other
// file of the pair kept.
TEST_F(Adversarial, ATargetDirectoryThatIsR1OrR2AgainNeverEmptiesADuplicateGroup) {
    const std::string r1 = tree_.path("t");
    const std::string copy = tree_.path("copy");
    const std::string link = tree_.path("link");
    const struct {
        const char* name;
        std::string r2;
        std::string keys;
    } cases[] = {
        {"DA.03 and DC.02 into R1, R2 a link to R1", link, "DA=3\r\nDC=2\r\ndirDC=" + r1 + "\r\n"},
        {"DA.02 and DB.02 into R1, R2 a link to R1", link, "DA=2\r\nDB=2\r\ndirDB=" + link + "/\r\n"},
        {"DB.02 and DC.02 into R1, R2 a link to R1", link,
         "DB=2\r\nDC=2\r\ndirDB=" + link + "/\r\ndirDC=" + r1 + "\r\n"},
        {"DB.02 and DC.02 into R1, R2 R1 with a separator", r1 + "/",
         "DB=2\r\nDC=2\r\ndirDB=" + r1 + "/./\r\ndirDC=" + r1 + "\r\n"},
        {"DB.02 into R2 and DC.02 into R1, two trees", copy,
         "cbDblRep=1\r\nDB=2\r\nDC=2\r\ndirDB=" + copy + "\r\ndirDC=" + r1 + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(r1);
        std::filesystem::remove_all(copy);
        std::filesystem::remove(link);
        for (const char* name : {"t/a/x", "t/b/x", "copy/a/x", "copy/b/x"})
            tree_.file(name, "same", localTime(2020, 1, 1));
        std::filesystem::create_directory_symlink(r1, link);
        const bool twoTrees = c.r2 == copy;  // paired by path across the trees, else across a/ and b/
        profile(std::string("cbDblNom=1\r\ncbDblTaille=1\r\n") + (twoTrees ? "" : "cbDblRepDiff=1\r\n") +
                c.keys);
        execute(r1, c.r2);
        if (twoTrees) {
            EXPECT_TRUE(exists(r1 + "/a/x") || exists(copy + "/a/x"));
            EXPECT_TRUE(exists(r1 + "/b/x") || exists(copy + "/b/x"));
        } else {
            EXPECT_TRUE(exists(r1 + "/a/x") || exists(r1 + "/b/x"));
        }
    }
}

// The duplicates keep one file of a pair; the passes that come after them in the same search (files on one
// side only, files of one path with other stamps) may not delete or move that file: each case below would
// otherwise delete both copies of "same".
TEST_F(Adversarial, LaterPassesOfTheSearchLeaveTheFileTheDuplicatesKept) {
    const std::string r1 = tree_.path("r1");
    const std::string r2 = tree_.path("r2");
    const struct {
        const char* keys;
        const char* file1;  // relative to R1
        const char* file2;  // relative to R2
        bool samePath;
    } cases[] = {
        {"DA=2\r\nGA=3\r\n", "x", "x", true},       // delete F1, then delete F2 and keep F1
        {"DA=3\r\nGA=2\r\n", "x", "x", true},       // the mirror of it
        {"DA=2\r\nGA=4\r\n", "x", "x", true},       // delete F1, then delete the newer: F2
        {"DA=2\r\nGA=11\r\n", "x", "x", true},      // delete F1, then move F2 onto it
        {"DA=2\r\nFA=1\r\n", "a/x", "b/x", false},  // delete F1, then F2 as a file only in R2
        {"DA=3\r\nEA=1\r\n", "a/x", "b/x", false},  // delete F2, then F1 as a file only in R1
        {"DA=2\r\nFA=3\r\n", "a/x", "b/x", false},  // delete F1, then move F2 into R1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.file1);
        std::filesystem::remove_all(r1);
        std::filesystem::remove_all(r2);
        tree_.file(std::string("r1/") + c.file1, "same", localTime(2020, 1, 1));
        tree_.file(std::string("r2/") + c.file2, "same", localTime(2021, 1, 1));
        profile(std::string("cbDblNom=1\r\ncbDblTaille=1\r\n") +
                (c.samePath ? "cbDblRep=1\r\n" : "cbDblRepDiff=1\r\nBA=2\r\nCA=2\r\n") + c.keys);
        execute(r1, r2);
        const int left = int(exists(r1 + "/" + c.file1)) + int(exists(r2 + "/" + c.file2)) +
                         int(!c.samePath && exists(r1 + "/" + c.file2)) +
                         int(!c.samePath && exists(r2 + "/" + c.file1));
        EXPECT_GE(left, 1);
    }
}

// A directory of R2 swapped for a link after the run: undo neither removes nor brings back anything through
// it, and its failure line names the link rather than calling the file missing.
TEST_F(Adversarial, UndoRefusesADirectorySwappedForALinkAndNamesIt) {
    const struct {
        const char* name;
        const char* keys;
    } cases[] = {{"a copy", "EA=2\r\n"}, {"a deletion", "FA=1\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* dir : {"r1", "r2", "real", "elsewhere"})
            std::filesystem::remove_all(tree_.path(dir));
        std::filesystem::remove(tree_.path("r2"));
        tree_.file(std::string(c.keys).starts_with("EA") ? "r1/d/f" : "r2/d/f", "run's");
        tree_.dir("r1/d");
        tree_.dir("r2/d");
        profile(c.keys);
        ASSERT_EQ(execute(tree_.path("r1"), tree_.path("r2")), 0);
        // The same name and state behind the link, so that only the link tells them apart.
        tree_.dir("elsewhere");
        if (exists(tree_.path("r2/d/f")))
            std::filesystem::copy_file(tree_.path("r2/d/f"), tree_.path("elsewhere/f"),
                                       std::filesystem::copy_options::copy_symlinks);
        std::filesystem::rename(tree_.path("r2/d"), tree_.path("real"));
        std::filesystem::create_directory_symlink(tree_.path("elsewhere"), tree_.path("r2/d"));
        const std::vector<std::string> before = listNames(tree_.path("elsewhere"));
        EXPECT_EQ(runConsole(program_, {"-undo", "-f", "-q", "-logbad", tree_.path("bad.log")}), 1);
        EXPECT_EQ(listNames(tree_.path("elsewhere")), before);
        const std::string bad = readFile(tree_.path("bad.log"));
        EXPECT_NE(bad.find("Lien symbolique non suivi \"" + tree_.path("r2/d") + "\""), std::string::npos)
            << bad;
        std::filesystem::remove(tree_.path("r2/d"));
    }
}

}  // namespace
}  // namespace fopa::test
