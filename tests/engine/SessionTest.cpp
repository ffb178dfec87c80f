// The engine's sequences through its ports alone, over the catalogue's plain controls (as the console holds
// them): searches from the trees now named, the failure prompt and its box, an unattended run's answers.
#include "engine/Session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/support/FaultyFileOps.h"
#include "tests/support/SessionPorts.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

class SessionTest : public SessionFixture {
protected:
    std::vector<std::string> plannedSources() const {
        std::vector<std::string> sources;
        for (const act* entry = session.state().actions.actList2; entry; entry = entry->next)
            sources.push_back(entry->src);
        return sources;
    }
};

TEST_F(SessionTest, EverySearchPlansFromTheDirectoryNowInTheField) {
    tree.file("r1/old.txt", "o");
    tree.file("other/new.txt", "n");
    tree.dir("r2");
    bool (Session::*const searches[])() = {&Session::searchFiles, &Session::searchBoth};
    for (const auto search : searches) {
        controls.setText("edDossier1", tree.path("r1"));
        session.scan(Side::R1);
        controls.setText("edDossier1", tree.path("other") + "/");
        ASSERT_TRUE((session.*search)());
        EXPECT_EQ(plannedSources(), std::vector<std::string>{tree.path("other/new.txt")});
        EXPECT_EQ(controls.text("edDossier1"), tree.path("other"));
    }
    // A side that cannot be scanned again plans nothing, and says why.
    controls.setText("edDossier1", tree.path("absent"));
    EXPECT_FALSE(session.searchFiles());
    EXPECT_FALSE(session.searchDirectories());
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_NE(questions.asked[0].find(tree.path("absent")), std::string::npos);
}

// While cbStopRun is checked each failure asks; "Oui pour tout" unchecks it, No stops the list there.
TEST_F(SessionTest, TheFailurePromptFollowsItsBox) {
    const struct {
        const char* name;
        bool stopBox;
        std::vector<Answer> answers;
        std::size_t prompts;
        std::size_t failures;
        bool boxAfter;
    } cases[] = {
        {"box unchecked", false, {}, 0, 2, false},
        {"Yes goes on", true, {Answer::Yes, Answer::Yes}, 2, 2, true},
        {"YesToAll unchecks", true, {Answer::YesToAll}, 1, 2, false},
        {"No stops", true, {Answer::No}, 1, 1, true},
    };
    // One entry after the other (operations that do not run side by side): there a No leaves every later
    // entry unattempted; side by side the entries under way still finish (TabActionParallelTest).
    fopa::test::FaultyFileOps inTurn;
    session.setFileOps(inTurn);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree trees;
        trees.file("r1/a.txt", "a");
        trees.file("r1/b.txt", "b");
        trees.file("r2/a.txt", "old", localTime(2000, 1, 1));
        trees.file("r2/b.txt", "old", localTime(2000, 1, 1));
        for (const char* file : {"r2/a.txt", "r2/b.txt"})
            ASSERT_EQ(chmod(trees.path(file).c_str(), 0444), 0);  // a copy onto a read-only file fails
        controls.setText("edDossier1", trees.path("r1"));
        controls.setText("edDossier2", trees.path("r2"));
        controls.setItemIndex("rgGA", 6);
        controls.setChecked("cbTrash", false);
        controls.setChecked("cbStopRun", c.stopBox);
        questions = {};
        questions.answers.assign(c.answers.begin(), c.answers.end());
        ASSERT_TRUE(session.searchBoth());
        session.executeAll();
        std::size_t prompts = 0;
        for (const std::string& asked : questions.asked)
            prompts += asked.starts_with("failurePrompt: ");
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(session.results().failures.size(), c.failures);
        EXPECT_EQ(controls.checked("cbStopRun"), c.boxAfter);
        EXPECT_EQ(readFile(trees.path("r2/a.txt")), "old");
    }
}

// Side by side, the entries after a failure answered No that ran meanwhile are taken back, each with a line:
// the trees hold only what came before the failed entry.
TEST_F(SessionTest, NoTakesBackTheEntriesThatRanAheadOfTheFailure) {
    // Every tenth copy goes onto a read-only file and fails: the first of them in the plan comes early.
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.file("r1/" + name, "new " + std::to_string(i));
        tree.file("r2/" + name, "old", localTime(2000, 1, 1));
        if (i % 10 != 0) continue;
        ASSERT_EQ(chmod(tree.path("r2/" + name).c_str(), 0444), 0);
        expected.push_back(name);
    }
    controls.setText("edDossier1", tree.path("r1"));
    controls.setText("edDossier2", tree.path("r2"));
    controls.setItemIndex("rgGA", 6);
    controls.setChecked("cbTrash", true);
    controls.setChecked("cbStopRun", true);
    questions.answers.assign({Answer::No});
    ASSERT_TRUE(session.searchBoth());
    // What comes before the failed entry in the plan is new; nothing after it is.
    std::vector<std::string> replaced;
    for (const std::string& source : plannedSources()) {
        const std::string name = source.substr(source.rfind('/') + 1);
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) break;
        replaced.push_back(name);
    }
    session.executeAll();
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(i);
        const bool isNew = std::find(replaced.begin(), replaced.end(), name) != replaced.end();
        EXPECT_EQ(readFile(tree.path("r2/" + name)), isNew ? "new " + std::to_string(i) : "old") << name;
    }
    expected.insert(expected.end(), replaced.begin(), replaced.end());
    std::size_t takenBack = 0;
    std::size_t copied = 0;
    for (const std::string& line : session.results().successes) {
        takenBack += line.starts_with("Opération réussie -> Reprise après Non Copie ");
        copied += line.starts_with("Opération réussie -> Copie ");
    }
    // Whether any entry ran ahead depends on timing (TakeBackTest makes sure some do): what ran ahead and
    // was taken back leaves the copies that stay those before the failure.
    EXPECT_EQ(copied - takenBack + 20, expected.size());
    // The summary counts what stands.
    EXPECT_EQ(session.executionCounts().done[1], static_cast<int>(copied - takenBack));
}

// With -q every question is answered by the unattended rules, never asked of the front end, and each answer
// is a line of the run's failure log.
TEST_F(SessionTest, AnUnattendedRunLogsEachAnswer) {
    tree.file("r1/a.txt", "a");
    tree.dir("r2");
    tree.file("fopa.ini", "[P]\r\nisSaveDir=0\r\nisSaveALL=0\r\nAB=1\r\nEA=2\r\n");
    session.readCommandLine({"-p", "p", "-r1", tree.path("r1"), "-r2", tree.path("r2"), "-x", "-logbad",
                             tree.path("bad.log"), "-q"});
    EXPECT_EQ(session.runCommandLine(false), 1);
    EXPECT_EQ(questions.asked, std::vector<std::string>{});
    EXPECT_EQ(readFile(tree.path("r2/a.txt")), "a");
    ASSERT_FALSE(session.results().failures.empty());
    EXPECT_EQ(session.results().failures.front(), "DossierAB : Répertoire AB => Annuler");
    EXPECT_NE(readFile(tree.path("bad.log")).find("DossierAB : Répertoire AB => Annuler"), std::string::npos);
}

// R1 swapped for a link to a decoy between the search and the execution: the deletions planned in R1 fail
// naming it, and neither the decoy nor the real R1 loses a file.
TEST_F(SessionTest, ARootSwappedAfterTheSearchIsNotFollowed) {
    for (const char* dir : {"r1/", "decoy/"}) {
        tree.file(std::string(dir) + "a.txt", "a");
        tree.file(std::string(dir) + "sub/b.txt", "b");
    }
    tree.dir("r2");
    controls.setItemIndex("rgEA", 1);  // delete F1
    controls.setChecked("cbTrash", false);
    controls.setChecked("cbStopRun", false);
    ASSERT_TRUE(session.searchBoth());
    ASSERT_EQ(plannedSources().size(), 2u);
    ASSERT_EQ(rename(tree.path("r1").c_str(), tree.path("r1-away").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("decoy").c_str(), tree.path("r1").c_str()), 0);

    session.executeAll();
    ASSERT_EQ(session.results().failures.size(), 2u);
    const std::string reason =
        platform::errorText(platform::kErrRootChanged) + " \"" + tree.path("r1") + "\"";
    for (const std::string& line : session.results().failures)
        EXPECT_NE(line.find(reason), std::string::npos) << line;
    for (const char* file : {"decoy/a.txt", "decoy/sub/b.txt", "r1-away/a.txt", "r1-away/sub/b.txt"})
        EXPECT_TRUE(exists(tree.path(file))) << file;
}

}  // namespace
}  // namespace fopa::test
