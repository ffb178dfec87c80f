// The built program run unattended from its own directory (with the profile store beside it) over real
// trees: what the trees, logs and scripts hold afterwards, and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/Platform.h"
#include "tests/e2e/Program.h"
#include "tests/support/TempTree.h"
#include "tests/support/TrashSupport.h"

namespace fopa::test {
namespace {

constexpr auto kTimeout = std::chrono::seconds(60);

// Which front end runs the command line: the console (no display: the program loads no toolkit at all), or
// the window on the offscreen platform, standing for a display, with -q.
enum class FrontEnd { Console, Window };

std::vector<std::string> environmentFor(FrontEnd front, std::vector<std::string> settings = {}) {
    if (front == FrontEnd::Window) settings.emplace_back("QT_QPA_PLATFORM=offscreen");
    return environmentWith(settings);
}

Ran runProgram(const std::string& program, std::vector<std::string> arguments,
               FrontEnd front = FrontEnd::Console, const std::vector<std::string>& settings = {}) {
    return test::runProgram(program, std::move(arguments), environmentFor(front, settings));
}

int run(const std::string& program, std::vector<std::string> arguments, FrontEnd front = FrontEnd::Console) {
    return runProgram(program, std::move(arguments), front).status;
}

// A mirror of R1 into R2: directories and files only in R1 are created and copied, those only in R2
// removed, files on both sides with another stamp copied from R1.
std::string mirrorProfile(const std::string& name, const std::string& directories) {
    return "[" + name + "]\r\nisSaveDir=" + (directories.empty() ? "0" : "1") + "\r\nisSaveALL=0\r\n" +
           directories + "cbDblNom=0\r\nAA=0\r\nBA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\nGB=0\r\nGC=0\r\n";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    if (start < text.size()) result.push_back(text.substr(start));
    return result;
}

class UnattendedRun : public testing::Test {
protected:
    void SetUp() override {
        // Journals of its own: an undo never finds another test's run.
        setenv("XDG_STATE_HOME", tree_.dir("state").c_str(), 1);
        program_ = tree_.dir("bin") + "/folderpact";
        std::filesystem::copy_file(FOPA_EXECUTABLE, program_);
        std::filesystem::copy_file(FOPA_WINDOW_MODULE, tree_.path("bin/folderpact-window.so"));
        tree_.file("r1/same.txt", "same", localTime(2020, 1, 1));
        tree_.file("r1/newer.txt", "new", localTime(2021, 1, 1));
        tree_.file("r1/only1.txt", "one");
        tree_.file("r1/sub/deep.txt", "deep");
        tree_.file("r2/same.txt", "same", localTime(2020, 1, 1));
        tree_.file("r2/newer.txt", "old", localTime(2019, 1, 1));
        tree_.file("r2/only2.txt", "two");
        tree_.file("r2/gone/inside.txt", "x");
        tree_.dir("out");
        tree_.dir("empty1");
        tree_.dir("empty2");
    }
    void store(const std::string& content) { tree_.file("bin/fopa.ini", content); }
    std::vector<std::string> mirrorArguments(const std::string& r1, const std::string& r2,
                                             const std::string& profile) const {
        return {"-r1",     r1,
                "-r2",     r2,
                "-p",      profile,
                "-x",      "-f",
                "-logok",  tree_.path("ok.log"),
                "-logbad", tree_.path("bad.log"),
                "-bat",    tree_.path("out"),
                "-q"};
    }
    int runWith(const std::string& r1, const std::string& r2, const std::string& profile) {
        return run(program_, mirrorArguments(r1, r2, profile));
    }
    // R2 as SetUp made it, for a second run of the same scenario.
    void resetR2() {
        std::filesystem::remove_all(tree_.path("r2"));
        tree_.file("r2/same.txt", "same", localTime(2020, 1, 1));
        tree_.file("r2/newer.txt", "old", localTime(2019, 1, 1));
        tree_.file("r2/only2.txt", "two");
        tree_.file("r2/gone/inside.txt", "x");
    }
    std::string script(int n) const {
        return readFile(tree_.path("out/actions" + std::to_string(n) + ".sh"));
    }

    TempTree tree_;
    std::string program_;
};

TEST_F(UnattendedRun, MirrorsR1IntoR2AndLeavesLogsAndScripts) {
    store(mirrorProfile("Mirror", ""));
    const Tree contents = treeOf(tree_.path("r1"), kContentsOnly);
    const Tree r1 = treeOf(tree_.path("r1"), kEverything);
    // The profile is found whatever the letter case of -p.
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "mIRROR"), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), contents);
    EXPECT_EQ(treeOf(tree_.path("r1"), kEverything), r1);
    // One success line per operation: mkdir sub, three copies, two removals and the removed directory.
    EXPECT_EQ(lines(readFile(tree_.path("ok.log"))).size(), 7u) << readFile(tree_.path("ok.log"));
    EXPECT_EQ(readFile(tree_.path("bad.log")), "");
    EXPECT_NE(script(1).find("\nfopa_mkdir '" + tree_.path("r2/sub") + "' 1\n"), std::string::npos)
        << script(1);
    EXPECT_NE(script(2).find(tree_.path("r1/only1.txt")), std::string::npos) << script(2);
    EXPECT_NE(script(2).find(tree_.path("r1/newer.txt")), std::string::npos) << script(2);
    EXPECT_NE(script(3).find(tree_.path("r2/gone")), std::string::npos) << script(3);
}

// A directory renamed in R1 since the last mirror: the run renames it in R2, one success line (CR LF, as
// the logs end their lines) and no copy, and its script does the same.
TEST_F(UnattendedRun, ARenamedDirectoryIsRenamedNotCopiedAgain) {
    store(mirrorProfile("Mirror", ""));
    for (const char* side : {"r1/photos/", "r2/photos/"})
        for (int i = 0; i < 20; ++i)
            tree_.file(side + std::to_string(i) + ".jpg", std::string(1000 + i, char('a' + i)),
                       localTime(2020, 1, 1));
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    std::filesystem::rename(tree_.path("r1/photos"), tree_.path("r1/photos 2020"));
    const Tree contents = treeOf(tree_.path("r1"), kContentsOnly);
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), contents);
    EXPECT_EQ(lines(readFile(tree_.path("ok.log"))),
              std::vector<std::string>{"Opération réussie -> Déplacement \"" + tree_.path("r2/photos") +
                                       "\" \"" + tree_.path("r2/photos 2020") + "\"\r"});
    EXPECT_NE(
        script(2).find("fopa_move '" + tree_.path("r2/photos") + "' '" + tree_.path("r2/photos 2020") + "'"),
        std::string::npos)
        << script(2);
}

// The same mirror from a profile whose R1 takes only its .txt files and leaves its cache out, and whose R2
// takes nothing over 1 KiB: R2 keeps what R1 did not look at, and R1's big file, which R2 would not take, is
// not copied there.
TEST_F(UnattendedRun, AMirrorBetweenSidesFilteredDifferentlyTouchesNothingOutsideTheirFilters) {
    store(
        "[Filtered]\r\nisSaveDir=0\r\nisSaveALL=1\r\nEditFiltre1=*.txt;!cache/\r\nEditFiltre2=*.*\r\n"
        "CBSousDossier1=1\r\nCBSousDossier2=1\r\nTailleMax2=1k\r\n"
        "cbDblNom=0\r\nAA=0\r\nBA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\nGB=0\r\nGC=0\r\n");
    tree_.file("r1/big.txt", std::string(2048, 'b'));
    tree_.file("r1/cache/c.txt", "cache of R1");
    tree_.file("r2/keep.doc", "not a .txt");
    tree_.file("r2/cache/c.txt", "cache of R2");
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Filtered"), 0);
    const Tree expected = {
        {"same.txt", "same"}, {"newer.txt", "new"},           {"only1.txt", "one"},
        {"sub", "<dir>"},     {"sub/deep.txt", "deep"},       {"keep.doc", "not a .txt"},
        {"cache", "<dir>"},   {"cache/c.txt", "cache of R2"},
    };
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), expected);
    EXPECT_EQ(readFile(tree_.path("bad.log")), "");
}

TEST_F(UnattendedRun, AMissingR2PlansAndExecutesNothingAndFails) {
    store(mirrorProfile("Mirror", ""));
    const Tree before = treeOf(tree_.path("r1"), kEverything);
    EXPECT_EQ(runWith(tree_.path("r1"), tree_.path("absent"), "Mirror"), 1);
    EXPECT_EQ(treeOf(tree_.path("r1"), kEverything), before);
    EXPECT_FALSE(exists(tree_.path("absent")));
    EXPECT_NE(readFile(tree_.path("bad.log")).find("Répertoire R2 introuvable"), std::string::npos);
    EXPECT_FALSE(exists(tree_.path("out/actions1.sh")));
}

// R2 inside R1: a mirror would copy R1 into itself and delete, as extra in R2, files of R1. Refused before
// planning, whichever way round.
TEST_F(UnattendedRun, RootsOneInsideTheOtherPlanAndExecuteNothingAndFail) {
    store(mirrorProfile("Mirror", ""));
    tree_.file("r1/backup/keepme", "only in the backup");
    const Tree before = treeOf(tree_.path("r1"), kEverything);
    for (const auto& [r1, r2] : {std::pair{tree_.path("r1"), tree_.path("r1/backup")},
                                 std::pair{tree_.path("r1/backup"), tree_.path("r1")}}) {
        SCOPED_TRACE(r1 + " " + r2);
        EXPECT_EQ(runWith(r1, r2, "Mirror"), 1);
        EXPECT_EQ(treeOf(tree_.path("r1"), kEverything), before);
        EXPECT_NE(readFile(tree_.path("bad.log")).find("se trouve dans"), std::string::npos);
    }
}

// Without -r1 and -r2 the profile's own directories replace the scanned ones: those sides are scanned again
// before planning.
TEST_F(UnattendedRun, AProfileWithDirectoriesIsScannedWhereItPoints) {
    store(mirrorProfile("Nightly", "dirR1=" + tree_.path("r1") + "\r\ndirR2=" + tree_.path("r2") + "\r\n"));
    const Tree before = treeOf(tree_.path("r1"), kContentsOnly);
    ASSERT_EQ(run(program_, {"-p", "nightly", "-x", "-f", "-q"}), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), before);
}

// Directories given on the command line win over those the profile saved; its other choices still apply.
TEST_F(UnattendedRun, DirectoriesOnTheCommandLineWinOverTheProfiles) {
    store(mirrorProfile("Nightly",
                        "dirR1=" + tree_.path("empty1") + "\r\ndirR2=" + tree_.path("empty2") + "\r\n"));
    const Tree before = treeOf(tree_.path("r1"), kContentsOnly);
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "nightly"), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), before);
    EXPECT_TRUE(listNames(tree_.path("empty2")).empty());
    // Only -r2 given: R1 comes from the profile, and the plan names only files of the directories in force.
    ASSERT_EQ(
        run(program_, {"-r2", tree_.path("out"), "-p", "nightly", "-c", "-bat", tree_.path("out"), "-q"}), 0);
    EXPECT_EQ(script(2).find(tree_.path("r1")), std::string::npos) << script(2);
    EXPECT_EQ(script(3).find(tree_.path("r2")), std::string::npos) << script(3);
}

// Arguments are read as written, before the toolkit takes the options it knows for itself.
TEST_F(UnattendedRun, ToolkitOptionNamesAreValuesOfTheProgramsOptions) {
    EXPECT_EQ(run(program_, {"-r1", "-reverse", "-r2", tree_.path("r2"), "-c", "-logbad",
                             tree_.path("bad.log"), "-x", "-q"}),
              1);
    EXPECT_NE(
        readFile(tree_.path("bad.log")).find("Répertoire R1 introuvable -> Recherche annulée \"-reverse\""),
        std::string::npos)
        << readFile(tree_.path("bad.log"));
}

// "Copier F1 dans RE" with RE saved as a relative path: the run stops before planning, with one failure line.
TEST_F(UnattendedRun, ARelativeTargetDirectoryPlansAndExecutesNothingAndFails) {
    store(mirrorProfile("Extra", "dirR1=" + tree_.path("r1") + "\r\ndirR2=" + tree_.path("r2") +
                                     "\r\ndirEB=repE\r\nEB=1\r\n"));
    const Tree r1 = treeOf(tree_.path("r1"), kEverything);
    const Tree r2 = treeOf(tree_.path("r2"), kEverything);
    EXPECT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Extra"), 1);
    EXPECT_EQ(treeOf(tree_.path("r1"), kEverything), r1);
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
    // Nothing ran: the logs hold their opening text and, among the failures, the one line.
    const std::string bad = readFile(tree_.path("bad.log"));
    const std::string line = "Répertoire EB : chemin absolu attendu -> Recherche annulée \"repE\"";
    EXPECT_NE(bad.find(line), std::string::npos) << bad;
    EXPECT_EQ(bad.find(line), bad.rfind(line)) << bad;
    EXPECT_EQ(readFile(tree_.path("ok.log")).find(tree_.root()), std::string::npos);
    EXPECT_FALSE(exists(tree_.path("out/actions2.sh")));
    EXPECT_FALSE(exists(tree_.path("bin/repE")));
}

// Without -x no log is saved: the reason a run ends before planning is on standard error.
TEST_F(UnattendedRun, ARefusedTargetDirectoryIsToldOnStandardError) {
    store(mirrorProfile("Extra", "dirR1=" + tree_.path("r1") + "\r\ndirR2=" + tree_.path("r2") +
                                     "\r\ndirEB=repE\r\nEB=1\r\n"));
    const Ran computed = runProgram(program_, {"-p", "Extra", "-c", "-q"});
    EXPECT_EQ(computed.status, 1);
    EXPECT_NE(computed.err.find("Répertoire EB : chemin absolu attendu -> Recherche annulée \"repE\""),
              std::string::npos)
        << computed.err;
}

// A path option given an empty value names nothing: a usage error, nothing run.
TEST_F(UnattendedRun, AnEmptyPathIsAUsageError) {
    store(mirrorProfile("Mirror", ""));
    for (const char* option : {"-r1", "-r2", "-logok", "-logbad", "-bat1", "-bat2", "-bat3", "-bat"}) {
        SCOPED_TRACE(option);
        const Ran ran = runProgram(program_, {"-p", "Mirror", option, "", "-x", "-q"});
        EXPECT_EQ(ran.status, 2);
        EXPECT_NE(ran.err.find(std::string("valeur vide après ") + option), std::string::npos) << ran.err;
        EXPECT_FALSE(exists(tree_.path("r2/only1.txt")));
    }
}

// Outputs at names in a directory every user may write to: a link another user planted there is not
// followed, whichever output it stands for, and the file it names keeps its bytes.
TEST_F(UnattendedRun, AnOutputNeverFollowsALinkAnotherUserPlanted) {
    store(mirrorProfile("Mirror", ""));
    const std::string shared = tree_.dir("shared");
    chmod(shared.c_str(), 01777);
    const std::string target = tree_.file("protected/passwd", "root:x:0:0::/root:/bin/sh\n");
    struct Output {
        std::vector<std::string> option;
        std::string planted;
    };
    const std::vector<Output> outputs = {
        {{"-logok", shared + "/ok.log"}, shared + "/ok.log"},
        {{"-logbad", shared + "/bad.log"}, shared + "/bad.log"},
        {{"-bat1", shared + "/one.sh"}, shared + "/one.sh"},
        {{"-bat", shared}, shared + "/actions2.sh"},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.planted);
        resetR2();
        ASSERT_EQ(symlink(target.c_str(), output.planted.c_str()), 0);
        ASSERT_EQ(lchown(output.planted.c_str(), 12345, 12345), 0);
        std::vector<std::string> arguments = {
            "-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", "Mirror", "-x", "-f", "-q"};
        arguments.insert(arguments.end(), output.option.begin(), output.option.end());
        const Ran ran = runProgram(program_, arguments);
        EXPECT_EQ(ran.status, 1) << ran.err;
        EXPECT_NE(ran.err.find("Lien symbolique d'un autre utilisateur, non suivi"), std::string::npos)
            << ran.err;
        EXPECT_EQ(readFile(target), "root:x:0:0::/root:/bin/sh\n");
        std::filesystem::remove(output.planted);
    }
}

// A file name with a line end makes one line in the log, escaped as the journal escapes it.
TEST_F(UnattendedRun, AFileNameWithALineEndIsOneLineOfTheLog) {
    store(mirrorProfile("Mirror", ""));
    tree_.file("r1/evil\nroot::0:0:::", "x");
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    const std::string log = readFile(tree_.path("ok.log"));
    EXPECT_EQ(log.find("\nroot::0:0:::"), std::string::npos) << log;
    EXPECT_NE(log.find("evil\\nroot::0:0:::"), std::string::npos) << log;
    for (const std::string& line : lines(log))
        EXPECT_TRUE(line.empty() || line.starts_with("Opération réussie -> ") ||
                    line.starts_with("Folderpact"))
            << line;
}

TEST_F(UnattendedRun, WithoutComputeTheScriptsAreEmptyAndNoLogIsSaved) {
    ASSERT_EQ(run(program_, {"-bat", tree_.path("out"), "-logok", tree_.path("ok.log")}), 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(script(n), "");
    EXPECT_FALSE(exists(tree_.path("ok.log")));
}

// The run keeps a journal; -undo reverses it and puts R2 back as it was, then finds nothing left to undo.
TEST_F(UnattendedRun, UndoPutsTheTreesBackAsTheyWereBeforeTheMirror) {
    store(mirrorProfile("Mirror", ""));
    const Tree contents = treeOf(tree_.path("r1"), kContentsOnly);
    const Tree r1 = treeOf(tree_.path("r1"), kEverything);
    const Tree r2 = treeOf(tree_.path("r2"), kEverything);
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    ASSERT_EQ(treeOf(tree_.path("r2"), kContentsOnly), contents);
    ASSERT_EQ(run(program_, {"-undo", "-logok", tree_.path("undo-ok.log"), "-logbad",
                             tree_.path("undo-bad.log"), "-q"}),
              0)
        << readFile(tree_.path("undo-bad.log"));
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
    EXPECT_EQ(treeOf(tree_.path("r1"), kEverything), r1);
    EXPECT_EQ(lines(readFile(tree_.path("undo-ok.log"))).size(), 7u) << readFile(tree_.path("undo-ok.log"));
    EXPECT_EQ(readFile(tree_.path("undo-bad.log")), "");
    // Undone once: a second undo changes nothing.
    ASSERT_EQ(run(program_, {"-undo", "-q"}), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
}

// A file rewritten after the run is refused by name and kept; the exit status says a line failed.
TEST_F(UnattendedRun, UndoRefusesWhatChangedSinceTheRunAndFails) {
    store(mirrorProfile("Mirror", ""));
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    tree_.file("r2/only1.txt", "written after the run");
    // -f: every reversal is attempted, whatever order the run's side-by-side entries were journaled in.
    ASSERT_EQ(run(program_, {"-undo", "-f", "-logbad", tree_.path("undo-bad.log"), "-q"}), 1);
    EXPECT_EQ(readFile(tree_.path("r2/only1.txt")), "written after the run");
    EXPECT_NE(readFile(tree_.path("undo-bad.log")).find(tree_.path("r2/only1.txt")), std::string::npos);
    EXPECT_EQ(readFile(tree_.path("r2/only2.txt")), "two");  // the rest came back
}

// SIGTERM while the mirror executes: the copy under way ends whole, the run stops with one line and exit
// status 3, and its journal undoes what it did.
TEST_F(UnattendedRun, ASignalStopsTheRunBetweenTwoOperationsWithStatusThree) {
    store(mirrorProfile("Mirror", ""));
    for (int i = 0; i < 3000; ++i)
        tree_.file("r1/many/f" + std::to_string(i), std::string(64, 'x'));
    const Tree r2 = treeOf(tree_.path("r2"), kEverything);
    const pid_t child = startProgram(program_,
                                     {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", "Mirror", "-x",
                                      "-f", "-logbad", tree_.path("bad.log"), "-q"},
                                     environmentFor(FrontEnd::Console));
    ASSERT_GT(child, 0);
    // The first action made R2's directory: the execution is under way.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!std::filesystem::exists(tree_.path("r2/many"))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string bad = readFile(tree_.path("bad.log"));
    EXPECT_NE(bad.find("Exécution arrêtée par l'utilisateur"), std::string::npos) << bad;
    EXPECT_LT(listNames(tree_.path("r2/many")).size(), 3000u);
    for (const std::string& name : listNames(tree_.path("r2/many")))
        EXPECT_EQ(readFile(tree_.path("r2/many/" + name)), std::string(64, 'x')) << name;
    ASSERT_EQ(run(program_, {"-undo", "-f", "-q"}), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
}

// The summary of an undo says what it reversed and what it could not; lists it never planned are left out.
TEST_F(UnattendedRun, TheSummaryOfAnUndoSaysWhatItUndidAndWhatFailed) {
    store(mirrorProfile("Mirror", ""));
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    tree_.file("r2/only1.txt", "written after the run");
    // Unattended, the refusal's prompt answers No: the undo stops there.
    const Ran refused = runProgram(program_, {"-undo", "-q"});
    ASSERT_EQ(refused.status, 1) << refused.err;
    std::vector<std::string> summary = lines(refused.out);
    ASSERT_EQ(summary.size(), 4u) << refused.out;
    EXPECT_EQ(summary[0], "Folderpact : résumé du travail");
    // Reversals run side by side: how many were done when the refusal stopped the undo depends on their
    // timing (one after the other, five); together with those the next undo does, they are the six others.
    const auto undoneIn = [](const std::string& line, const std::string& tail) {
        const std::string head = "Annulation : ";
        const std::size_t end = line.find(" action(s) annulée(s), 1 en échec");
        EXPECT_TRUE(line.starts_with(head) && end != std::string::npos && line.ends_with(tail)) << line;
        return end == std::string::npos ? -1 : std::stoi(line.substr(head.size(), end - head.size()));
    };
    const int first = undoneIn(summary[1], ", arrêtée avant la fin");
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 5);
    EXPECT_TRUE(summary[2].starts_with("Durée : ")) << summary[2];
    EXPECT_EQ(summary[3], "Statut de sortie : 1");

    // Taken up where it stopped, past the refusal this time.
    const Ran resumed = runProgram(program_, {"-undo", "-f", "-q"});
    EXPECT_EQ(resumed.status, 1);
    summary = lines(resumed.out);
    ASSERT_EQ(summary.size(), 4u) << resumed.out;
    EXPECT_EQ(first + undoneIn(summary[1], "en échec"), 6);
    EXPECT_EQ(readFile(tree_.path("r2/only1.txt")), "written after the run");

    // Undo then a new run: both are told, in that order. The refused reversal keeps the run the next to
    // undo: it is tried again, and refused again while the file stays as it is.
    const Ran both = runProgram(program_, {"-undo", "-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p",
                                           "Mirror", "-x", "-f", "-q"});
    summary = lines(both.out);
    ASSERT_EQ(summary.size(), 9u) << both.out;
    EXPECT_EQ(summary[1], "Profil : Mirror");
    EXPECT_EQ(summary[2], "Annulation : 0 action(s) annulée(s), 1 en échec");
    EXPECT_TRUE(summary[3].starts_with("Liste 1 : ")) << summary[3];
}

// "-undo -x": the logs of the run hold the undo's lines first, then those of the new execution.
TEST_F(UnattendedRun, TheLogsOfAnUndoFollowedByARunHoldBoth) {
    store(mirrorProfile("Mirror", ""));
    ASSERT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 0);
    const std::string executed = readFile(tree_.path("ok.log"));
    std::vector<std::string> arguments = mirrorArguments(tree_.path("r1"), tree_.path("r2"), "Mirror");
    arguments.insert(arguments.begin(), "-undo");
    ASSERT_EQ(run(program_, arguments), 0) << readFile(tree_.path("bad.log"));
    const std::string both = readFile(tree_.path("ok.log"));
    ASSERT_TRUE(both.ends_with(executed)) << both;
    const std::vector<std::string> undone = lines(both.substr(0, both.size() - executed.size()));
    EXPECT_EQ(undone.size(), lines(executed).size()) << both;
    for (const std::string& line : undone)
        EXPECT_NE(line.find("Annulation"), std::string::npos) << line;
}

// The program killed outright in the middle of a mirror that copies, replaces and deletes, its entries side
// by side: -undo afterwards puts R2 back exactly, bytes, modes and times of files and directories alike.
TEST_F(UnattendedRun, AKillInTheMiddleOfARunIsUndoneExactly) {
    store(mirrorProfile("Mirror", ""));
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "many/f" + std::to_string(i);
        tree_.file("r1/" + name, std::string(64, 'x'), localTime(2021, 1, 1));
        if (i % 3 == 0) tree_.file("r2/" + name, "older", localTime(2019, 1, 1));
        if (i % 5 == 0) tree_.file("r2/many/extra" + std::to_string(i), "extra");
    }
    const Tree before = treeOf(tree_.path("r2"), kEverything);
    const pid_t child = startProgram(
        program_, {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", "Mirror", "-x", "-f", "-q"},
        environmentFor(FrontEnd::Console));
    ASSERT_GT(child, 0);
    // Killed once the journal holds a few hundred lines: the execution is well under way.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    const std::string journals = tree_.path("state/folderpact");
    for (bool underWay = false; !underWay;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(journals, error))
            underWay = underWay || std::filesystem::file_size(entry.path(), error) > 40000;
        if (!underWay) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(treeOf(tree_.path("r2"), kEverything), before);

    const Ran undone = runProgram(program_, {"-undo", "-logbad", tree_.path("undo-bad.log"), "-q"});
    EXPECT_EQ(undone.status, 0) << readFile(tree_.path("undo-bad.log"));
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), before);
}

// Every file's bytes under a directory, as a multiset: what must never be lost.
std::multiset<std::string> contentsUnder(const std::string& root) {
    std::multiset<std::string> contents;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
        if (entry.is_regular_file() && !entry.is_symlink()) contents.insert(readFile(entry.path().string()));
    return contents;
}

// One execution or undo at a time: while another holds the journals, a run or an undo stops before acting
// with one line; two undos started together on thousands of replacements leave every old version in the
// tree or in the trash, and the tree as it was.
TEST_F(UnattendedRun, OneExecutionOrUndoAtATime) {
    store(mirrorProfile("Mirror", ""));
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "many/f" + std::to_string(i);
        tree_.file("r1/" + name, "new " + std::to_string(i), localTime(2021, 1, 1));
        tree_.file("r2/" + name, "old " + std::to_string(i), localTime(2019, 1, 1));
    }
    const std::vector<std::string> environment =
        environmentFor(FrontEnd::Console, {"XDG_DATA_HOME=" + tree_.dir("data")});
    const Tree before = treeOf(tree_.path("r2"), kEverything);
    const std::multiset<std::string> versions = contentsUnder(tree_.path("r2"));
    const std::vector<std::string> mirror = mirrorArguments(tree_.path("r1"), tree_.path("r2"), "Mirror");
    ASSERT_EQ(test::runProgram(program_, mirror, environment).status, 0);
    const Tree mirrored = treeOf(tree_.path("r2"), kEverything);

    {
        // Another instance holds the lock.
        const int held = open(tree_.path("state/folderpact/lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        const std::string busy = "Une autre exécution ou annulation est en cours -> Journal \"" +
                                 tree_.path("state/folderpact") + "\"";
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"-undo", "-logbad", tree_.path("refused.log"), "-q"}, mirror}) {
            std::filesystem::remove(tree_.path("refused.log"));
            std::filesystem::remove(tree_.path("bad.log"));
            const Ran refused = test::runProgram(program_, arguments, environment);
            EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
            const std::string log = arguments[0] == "-undo" ? "refused.log" : "bad.log";
            EXPECT_EQ(readFile(tree_.path(log)), busy + "\r\n");
            EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), mirrored);
        }
        close(held);
    }

    std::vector<pid_t> undos;
    undos.reserve(2);
    for (int i = 0; i < 2; ++i)
        undos.push_back(startProgram(program_, {"-undo", "-f", "-q"}, environment));
    std::vector<int> statuses;
    for (const pid_t undo : undos) {
        int status = 0;
        ASSERT_EQ(waitpid(undo, &status, 0), undo);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    std::sort(statuses.begin(), statuses.end());
    // The second refused, or found nothing left once the first had ended.
    EXPECT_EQ(statuses[0], 0);
    EXPECT_LE(statuses[1], 1);
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), before);
    std::multiset<std::string> kept = contentsUnder(tree_.path("r2"));
    kept.merge(contentsUnder(tree_.path("data/Trash/files")));
    EXPECT_TRUE(std::includes(kept.begin(), kept.end(), versions.begin(), versions.end()));
}

// -c alone is a dry run: the plan on standard output, a line an action as the preview shows it, its kind
// as a word; nothing changes.
TEST_F(UnattendedRun, ComputeAlonePrintsThePlan) {
    store(mirrorProfile("Mirror", ""));
    const Tree r2 = treeOf(tree_.path("r2"), kEverything);
    const Ran ran =
        runProgram(program_, {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", "Mirror", "-c", "-q"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
    std::vector<std::string> plan;
    for (const std::string& line : lines(ran.out)) {
        if (line == "Folderpact : résumé du travail") break;
        plan.push_back(line);
    }
    const std::string r1 = tree_.path("r1");
    const std::string r2Path = tree_.path("r2");
    std::sort(plan.begin(), plan.end());
    EXPECT_EQ(plan, (std::vector<std::string>{
                        "copie : [EA.02]  Copier  " + r1 + "/only1.txt vers " + r2Path + "/",
                        "copie : [EA.02]  Copier  " + r1 + "/sub/deep.txt vers " + r2Path + "/sub/",
                        "copie : [GA.06]  Copier  " + r1 + "/newer.txt vers " + r2Path + "/newer.txt",
                        "création : [BA.02]  Créer  " + r2Path + "/sub",
                        "suppression : [CA.01]  Supprimer  " + r2Path + "/gone",
                        "suppression : [FA.01]  Supprimer  " + r2Path + "/gone/inside.txt",
                        "suppression : [FA.01]  Supprimer  " + r2Path + "/only2.txt",
                    }))
        << ran.out;
}

// With -f and no failure log, a failing action is still told: on standard error, as it happens.
TEST_F(UnattendedRun, AFailureIsToldOnStandardErrorWithoutALog) {
    store(mirrorProfile("Mirror", ""));
    chmod(tree_.path("r2/newer.txt").c_str(), 0444);  // a copy onto a read-only file fails
    const Ran ran = runProgram(
        program_, {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", "Mirror", "-x", "-f", "-q"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("Folderpact: " + platform::errorText(EACCES) + " -> Copie \"" +
                           tree_.path("r1/newer.txt") + "\" \"" + tree_.path("r2/newer.txt") + "\""),
              std::string::npos)
        << ran.err;
}

// A journal that cannot be written (its volume full) stops the run before its first action, with one line
// that is no action's.
TEST_F(UnattendedRun, AJournalThatCannotBeWrittenRunsNothing) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here";
    const std::string state = volume.root() + "/small";
    mkdir(state.c_str(), 0755);
    ASSERT_EQ(mount("fopa-small", state.c_str(), "tmpfs", 0, "size=64k"), 0);
    // Full: the lock file and the journal can be made, not one byte written to them.
    {
        const std::string filler(4096, 'x');
        std::FILE* fill = std::fopen((state + "/fill").c_str(), "w");
        ASSERT_NE(fill, nullptr);
        while (std::fwrite(filler.data(), 1, filler.size(), fill) == filler.size() &&
               std::fflush(fill) == 0) {
        }
        std::fclose(fill);
    }
    store(mirrorProfile("Mirror", ""));
    const Tree r2 = treeOf(tree_.path("r2"), kEverything);
    const Ran ran = test::runProgram(program_, mirrorArguments(tree_.path("r1"), tree_.path("r2"), "Mirror"),
                                     environmentWith({"XDG_STATE_HOME=" + state}));
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
    EXPECT_EQ(readFile(tree_.path("bad.log")),
              platform::errorText(ENOSPC) + " -> Journal \"" + state + "/folderpact\"\r\n");
    EXPECT_NE(ran.out.find("Liste 2 : 5 action(s) prévue(s), 0 faite(s), 0 en échec"), std::string::npos)
        << ran.out;
}

// A journal that fills its volume in the middle of a run ends the run before the next action, with one line
// that is no action's: everything done is in the journal, so an undo, once there is room again, puts R2
// back as it was.
TEST_F(UnattendedRun, AJournalThatFillsItsVolumeEndsTheRunAndAnUndoTakesItAllBack) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here";
    const std::string state = volume.root() + "/small";
    mkdir(state.c_str(), 0755);
    ASSERT_EQ(mount("fopa-small", state.c_str(), "tmpfs", 0, "size=16k"), 0);
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i)
        tree_.file("many1/f" + std::to_string(i), "x");
    tree_.dir("many2");
    store(mirrorProfile("Mirror", ""));
    const std::vector<std::string> settings{"XDG_STATE_HOME=" + state};
    const Ran ran =
        test::runProgram(program_, mirrorArguments(tree_.path("many1"), tree_.path("many2"), "Mirror"),
                         environmentWith(settings));
    EXPECT_EQ(ran.status, 1) << ran.err;
    const std::vector<std::string> bad = lines(readFile(tree_.path("bad.log")));
    ASSERT_EQ(bad.size(), 1u) << readFile(tree_.path("bad.log"));
    EXPECT_EQ(bad[0].rfind(platform::errorText(ENOSPC) + " -> Journal \"" + state + "/folderpact/", 0), 0u)
        << bad[0];
    const std::size_t copied = listNames(tree_.path("many2")).size();
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, std::size_t(kFiles));
    EXPECT_NE(ran.out.find("Liste 2 : " + std::to_string(kFiles) + " action(s) prévue(s), " +
                           std::to_string(copied) + " faite(s), 0 en échec"),
              std::string::npos)
        << ran.out;

    ASSERT_EQ(mount(nullptr, state.c_str(), nullptr, MS_REMOUNT, "size=4m"), 0);
    const Ran undone = test::runProgram(program_, {"-undo", "-logbad", tree_.path("undo-bad.log"), "-q"},
                                        environmentWith(settings));
    EXPECT_EQ(undone.status, 0) << readFile(tree_.path("undo-bad.log"));
    EXPECT_EQ(listNames(tree_.path("many2")), std::vector<std::string>{});
}

// A backup disk mounted at R2 holds the trash of its deletions: the next mirror neither copies over it nor
// deletes it, and says nothing failed.
TEST_F(UnattendedRun, TheTrashOfAVolumeMountedAtR2IsNeverMirrored) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here";
    const std::string& r2 = volume.root();
    tree_.file("keep1/k", "keep");
    {
        std::FILE* gone = std::fopen((r2 + "/gone").c_str(), "w");
        ASSERT_NE(gone, nullptr);
        std::fputs("precious", gone);
        std::fclose(gone);
    }
    store(mirrorProfile("Mirror", ""));
    ASSERT_EQ(runWith(tree_.path("keep1"), r2, "Mirror"), 0) << readFile(tree_.path("bad.log"));
    const std::string trash = r2 + "/.Trash-" + std::to_string(geteuid());
    ASSERT_TRUE(exists(trash + "/files/gone"));
    const Tree trashBefore = treeOf(trash, kEverything);

    EXPECT_EQ(runWith(tree_.path("keep1"), r2, "Mirror"), 0) << readFile(tree_.path("bad.log"));
    EXPECT_EQ(treeOf(trash, kEverything), trashBefore);
    EXPECT_EQ(readFile(tree_.path("out/actions2.sh")).find(".Trash"), std::string::npos);
}

// R1 holds an ordinary directory named as R2's trash: the mirror may not write into the trash it cannot see,
// and each such action fails by name rather than replace what the trash holds.
TEST_F(UnattendedRun, NothingIsWrittenIntoATrashAnEntryOfR1IsNamedAfter) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here";
    const std::string& r2 = volume.root();
    const std::string trashName = ".Trash-" + std::to_string(geteuid());
    tree_.file("named1/" + trashName + "/files/keep", "the user's own");
    tree_.file("named1/other", "other");
    {
        std::FILE* gone = std::fopen((r2 + "/keep").c_str(), "w");
        ASSERT_NE(gone, nullptr);
        std::fclose(gone);
    }
    store(mirrorProfile("Mirror", ""));
    // R2's own deletion makes its trash, holding a "keep" of its own.
    ASSERT_EQ(runWith(tree_.path("named1"), r2, "Mirror"), 1) << readFile(tree_.path("bad.log"));
    const Tree trash = treeOf(r2 + "/" + trashName, kEverything);
    ASSERT_NE(trash.count("files/keep"), 0u);
    EXPECT_EQ(readFile(r2 + "/other"), "other");

    EXPECT_EQ(runWith(tree_.path("named1"), r2, "Mirror"), 1);
    EXPECT_EQ(treeOf(r2 + "/" + trashName, kEverything), trash);
    EXPECT_NE(readFile(tree_.path("bad.log")).find(platform::errorText(platform::kErrInTrash)),
              std::string::npos)
        << readFile(tree_.path("bad.log"));
}

// A journal directory others may write to is not trusted: nothing runs.
TEST_F(UnattendedRun, AJournalDirectoryOpenToOthersRefusesTheRun) {
    store(mirrorProfile("Mirror", ""));
    tree_.dir("state/folderpact");
    chmod(tree_.path("state/folderpact").c_str(), 0777);
    const Tree r2 = treeOf(tree_.path("r2"), kEverything);
    EXPECT_EQ(runWith(tree_.path("r1"), tree_.path("r2"), "Mirror"), 1);
    EXPECT_EQ(readFile(tree_.path("bad.log")),
              "N'appartient pas à l'utilisateur ou est accessible à d'autres utilisateurs -> Journal \"" +
                  tree_.path("state/folderpact") + "\"\r\n");
    EXPECT_EQ(treeOf(tree_.path("r2"), kEverything), r2);
}

TEST_F(UnattendedRun, WithoutDisplayOrOptionsTheProgramEndsAtOnce) {
    EXPECT_EQ(run(program_, {}), 0);
}

TEST_F(UnattendedRun, AScriptThatCannotBeWrittenFailsTheRun) {
    EXPECT_EQ(run(program_, {"-bat", tree_.path("no/such/dir")}), 1);
    EXPECT_FALSE(exists(tree_.path("no")));
}

// The console prints what the run did; a run without a display says nothing else, and no toolkit is loaded
// (Qt would name each plugin it looks at).
TEST_F(UnattendedRun, TheConsoleEndsWithASummaryAndNoToolkitNoise) {
    store(mirrorProfile("Mirror", ""));
    const Ran ran = runProgram(program_, mirrorArguments(tree_.path("r1"), tree_.path("r2"), "Mirror"),
                               FrontEnd::Console, {"QT_DEBUG_PLUGINS=1"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::vector<std::string> summary = lines(ran.out);
    ASSERT_EQ(summary.size(), 8u) << ran.out;
    EXPECT_EQ(summary[0], "Folderpact : résumé du travail");
    EXPECT_EQ(summary[1], "Profil : Mirror");
    EXPECT_EQ(summary[2], "Liste 1 : 1 action(s) prévue(s), 1 faite(s), 0 en échec");
    EXPECT_EQ(summary[3], "Liste 2 : 5 action(s) prévue(s), 5 faite(s), 0 en échec");
    EXPECT_EQ(summary[4], "Liste 3 : 1 action(s) prévue(s), 1 faite(s), 0 en échec");
    EXPECT_EQ(summary[5], "Données copiées : 10 o");  // "one", "new" and "deep"
    EXPECT_TRUE(summary[6].starts_with("Durée : ")) << summary[6];
    EXPECT_EQ(summary[7], "Statut de sortie : 0");
}

// The same command line through the console and through the window (offscreen, with -q) leaves the same
// trees, logs and scripts, and ends with the same status.
TEST_F(UnattendedRun, BothFrontEndsLeaveTheSameTreesLogsAndScripts) {
    store(mirrorProfile("Mirror", "") + "[Fails]\r\nisSaveDir=0\r\nisSaveALL=0\r\nFA=1\r\n");
    ASSERT_EQ(chmod(tree_.path("r2/only2.txt").c_str(), 0444), 0);
    const std::string pristine = tree_.path("r2");
    for (const char* profile : {"Mirror", "Fails"}) {
        SCOPED_TRACE(profile);
        Tree results[2];
        int statuses[2] = {};
        for (const FrontEnd front : {FrontEnd::Console, FrontEnd::Window}) {
            resetR2();
            ASSERT_EQ(chmod(tree_.path("r2/only2.txt").c_str(), 0444), 0);
            std::vector<std::string> arguments = mirrorArguments(tree_.path("r1"), tree_.path("r2"), profile);
            arguments.insert(arguments.end() - 1, "-x");
            statuses[int(front)] = run(program_, arguments, front);
            // Modes too, not times: a file neither run copies keeps the time this round's fixture gave it.
            Tree& result = results[int(front)];
            result = treeOf(tree_.path("r2"), {.times = false});
            for (const char* file :
                 {"ok.log", "bad.log", "out/actions1.sh", "out/actions2.sh", "out/actions3.sh"})
                result[std::string("written: ") + file] = readFile(tree_.path(file));
        }
        EXPECT_EQ(statuses[0], statuses[1]);
        EXPECT_EQ(results[0], results[1]);
    }
}

// A command line the program cannot use ends either front end with status 2 before anything runs, in the
// same words; so does a profile the store does not hold, which each front end tells in its own.
TEST_F(UnattendedRun, ABadCommandLineEndsBothFrontEndsAlikeBeforeAnythingRuns) {
    store(mirrorProfile("Mirror", ""));
    const std::string script = tree_.path("out/one.sh");
    const struct {
        std::vector<std::string> arguments;  // after "-q -bat1 <script>", which would write the script
        std::string console;                 // the console's standard error
        std::string window;                  // how the window's ends; "" for the console's
    } cases[] = {
        {{"-zz"}, "option inconnue : -zz", ""},
        {{"-c", "stray"}, "argument inattendu : stray", ""},
        {{"-logbat", "x"}, "option inconnue : -logbat", ""},
        {{"-r1"}, "valeur manquante après -r1", ""},
        {{"-r2", ""}, "valeur vide après -r2", ""},
        {{"-p", "nope", "-c"}, "profil inconnu : nope", "Folderpact: Profil Inexistant ou Invalide !\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        std::vector<std::string> arguments = {"-q", "-bat1", script};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Ran console = runProgram(program_, arguments, FrontEnd::Console);
        const Ran window = runProgram(program_, arguments, FrontEnd::Window);
        EXPECT_EQ(console.status, 2);
        EXPECT_EQ(window.status, 2);
        const bool usage = c.window.empty();
        EXPECT_EQ(console.err,
                  "Folderpact: " + c.console + (usage ? " (folderpact --help pour l'aide)" : "") + "\n");
        // Before its own line the window's may hold what the toolkit said as it started.
        EXPECT_TRUE(window.err.ends_with(usage ? console.err : c.window)) << window.err;
        EXPECT_FALSE(exists(script));
    }
}

// Without -p both front ends load the first profile in the one order profiles are listed in, whatever the
// locale of the run: the failure log names the R1 only that profile points to.
TEST_F(UnattendedRun, BothFrontEndsLoadTheSameFirstProfileInEveryLocale) {
    const std::vector<std::string> names = {"bête", "Âne", "zèbre", "Zoo"};
    std::string content;
    for (std::size_t i = 0; i < names.size(); ++i)
        content += mirrorProfile(names[i], "dirR1=" + tree_.path("absent" + std::to_string(i)) +
                                               "\r\ndirR2=" + tree_.path("r2") + "\r\n");
    store(content);
    const std::string loaded =
        "Répertoire R1 introuvable -> Recherche annulée \"" + tree_.path("absent1") + "\"";
    for (const char* locale : {"C", "fr_FR.UTF-8"}) {
        for (const FrontEnd front : {FrontEnd::Console, FrontEnd::Window}) {
            SCOPED_TRACE(std::string(locale) + (front == FrontEnd::Console ? " console" : " window"));
            std::filesystem::remove(tree_.path("bad.log"));
            const Ran ran = runProgram(program_, {"-x", "-logbad", tree_.path("bad.log"), "-q"}, front,
                                       {std::string("LC_ALL=") + locale});
            EXPECT_EQ(ran.status, 1) << ran.err;
            EXPECT_NE(readFile(tree_.path("bad.log")).find(loaded), std::string::npos)
                << readFile(tree_.path("bad.log"));
        }
    }
}

// A window that someone sees (the VNC platform stands for a display) waits for its user once its command
// line has run: SIGINT or SIGTERM then ends it as it ends the console, with status 3.
TEST_F(UnattendedRun, ASignalEndsAnIdleWindowStartedWithOptionsWithStatusThree) {
    // The platform keeps its server's buffers to the end: the sanitizer run would fail the program for them.
    const std::string vncLeaks = "suppressions=" + tree_.file("vnc.supp", "leak:libqvnc.so\n");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string script = tree_.path("out/one" + std::to_string(signal) + ".sh");
        const pid_t child =
            startProgram(program_, {"-r1", tree_.path("r1"), "-bat1", script},
                         environmentWith({"QT_QPA_PLATFORM=vnc:port=0", "LSAN_OPTIONS=" + vncLeaks}));
        ASSERT_GT(child, 0);
        // The script is the run's last step.
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (!exists(script) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(exists(script));
        kill(child, signal);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended != child) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the window did not end";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
    }
}

// What the command line cannot mean, and how each kind of run ends.
TEST_F(UnattendedRun, ConventionsAndExitStatuses) {
    store(mirrorProfile("Mirror", ""));
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* out;  // what standard output holds (a dry run's plan comes first), "" for nothing asked
        const char* err;  // what standard error holds ("" for nothing)
    } cases[] = {
        {{"--help"}, 0, "Usage : folderpact [options]", ""},
        {{"-r1", "/x", "-h"}, 0, "Usage : folderpact [options]", ""},
        {{"--version"}, 0, "Folderpact v0.9.8", ""},
        {{"-r1", "--version"}, 0, "Folderpact : résumé du travail", ""},  // R1 is "--version"
        {{"-r1"}, 2, "", "valeur manquante après -r1"},
        {{"-zz"}, 2, "", "option inconnue : -zz"},
        {{"-c", "stray"}, 2, "", "argument inattendu : stray"},
        {{"-p", "nightly", "-c"}, 2, "", "profil inconnu : nightly"},
        {{"-r1", tree_.path("r1"), "-r2", tree_.path("absent"), "-p", "Mirror", "-c"},
         1,
         "Folderpact : résumé du travail",
         "Ce répertoire n'existe pas"},
        {{"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", "Mirror", "-c"},
         0,
         "Folderpact : résumé du travail",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        const Ran ran = runProgram(program_, c.arguments);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_NE(ran.out.find(c.out), std::string::npos) << ran.out;
        if (*c.err == 0)
            EXPECT_EQ(ran.err, "");
        else
            EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    }
}

}  // namespace
}  // namespace fopa::test
