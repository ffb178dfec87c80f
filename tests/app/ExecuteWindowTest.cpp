// Pages [5] and [6] in the window: executing a plan made by the searches on real trees, the failure prompt,
// the result bar, the scripts and logs, and what an execution holds while it runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cerrno>
#include <functional>
#include <thread>

#include "app/WindowExecReport.h"
#include "engine/Outcome.h"
#include "engine/Scripts.h"
#include "platform/Platform.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

using Answer = Dialogs::Answer;

class Execution : public testing::Test {
protected:
    void SetUp() override {
        Dialogs::beginScript();
        r1 = tree.dir("r1");
        r2 = tree.dir("r2");
        setText("edDossier1", r1);
        setText("edDossier2", r2);
    }
    void TearDown() override { Dialogs::endScript(); }

    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }
    void choose(const char* group, int item) { control<RadioGroup>(tf, group)->setItemIndex(item); }
    void click(const char* button) { control<QAbstractButton>(tf, button)->click(); }
    QStringList lines(const char* name) { return control<LineView>(tf, name)->lines(); }
    QProgressBar* bar() { return control<QProgressBar>(tf, "pbRes"); }
    bool checked(const char* box) { return control<QCheckBox>(tf, box)->isChecked(); }
    QStringList prompts() {
        QStringList texts;
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind == "errorPrompt") texts.append(shown.text);
        return texts;
    }
    QStringList messages() {
        QStringList texts;
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind == "message") texts.append(shown.text);
        return texts;
    }
    // A one-way backup: missing directories created in R2, files only in R1 copied, newer copies over older.
    void planBackup() {
        choose("rgBA", 2);
        choose("rgEA", 2);
        choose("rgGA", 8);
        plan();
    }
    void plan() {
        tf.scanR1();
        tf.scanR2();
        click("btRechRepFic");
    }
    // Runs `during` at the first pass of the event loop inside `button`'s handler.
    void clickWith(const char* button, const std::function<void()>& during) {
        ASSERT_TRUE(clickDuring(tf, control<QAbstractButton>(tf, button), during))
            << button << " did not pump";
    }
    static QString q(const std::string& text) { return QString::fromStdString(text); }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    std::string r1, r2;
    TF tf;
};

TEST_F(Execution, TheBackupExampleCopiesEverythingOnceAndAgainPlansNothing) {
    tree.file("r1/docs/a.txt", "new", localTime(2024, 5, 1));
    tree.file("r1/docs/deep/b.txt", std::string(2048, 'b'));
    tree.file("r1/c.txt", "same", localTime(2023, 1, 1));
    tree.file("r2/c.txt", "old", localTime(2020, 1, 1));
    planBackup();
    tf.tb6Click();
    click("btBatchAll");
    EXPECT_EQ(lines("memoResBAD"), QStringList{});
    EXPECT_EQ(lines("memoResOK").size(), 2 + 3);  // two directories, three copies
    EXPECT_EQ(readFile(tree.path("r2/docs/a.txt")), "new");
    EXPECT_EQ(readFile(tree.path("r2/docs/deep/b.txt")), std::string(2048, 'b'));
    EXPECT_EQ(readFile(tree.path("r2/c.txt")), "same");
    EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Fini :o)");

    plan();
    const ActionLists& lists = tf.programState().actions;
    EXPECT_EQ(lists.actList1, nullptr);
    EXPECT_EQ(lists.actList2, nullptr);
    EXPECT_EQ(lists.actList3, nullptr);
    EXPECT_EQ(lists.copyTotalKB, 0);
    EXPECT_EQ(Dialogs::shown().size(), 0);
}

// R2/d1 appears after the search: its creation, the first entry of list 1 (before R2/d1/d2), fails.
TEST_F(Execution, TheAnswerToTheFirstFailureDecidesWhetherTheOtherListsRun) {
    const struct {
        Answer answer;
        bool restRuns;
        bool stopRunAfter;
    } cases[] = {
        {Answer::No, false, true},
        {Answer::Yes, true, true},
        {Answer::YesToAll, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        TempTree trees;
        setText("edDossier1", trees.dir("r1"));
        setText("edDossier2", trees.dir("r2"));
        trees.dir("r1/d1");
        trees.dir("r1/d1/d2");
        trees.file("r1/f.txt", std::string(3000, 'f'));
        trees.file("r1/x.txt", std::string(5000, 'x'));
        trees.dir("r2/gone");
        control<QCheckBox>(tf, "cbStopRun")->setChecked(true);
        choose("rgBA", 2);
        choose("rgEA", 2);
        choose("rgCA", 1);  // remove R2/gone
        plan();
        trees.dir("r2/d1");
        Dialogs::beginScript();
        Dialogs::scriptAnswer(c.answer);
        click("btBatchAll");

        const QString failure =
            q(platform::errorText(EEXIST)) + " -> Création \"" + q(trees.path("r2/d1")) + "\"";
        EXPECT_EQ(lines("memoResBAD"), QStringList{failure});
        EXPECT_EQ(prompts(),
                  QStringList{"Une erreur est survenue :\r\n" + failure +
                              "\r\n\r\n\tVoulez-vous continuer ?\r\n"
                              "\t- Oui : vous continuez jusqu'à la prochaine erreur.\r\n"
                              "\t- Non : vous arrêtez tout ici.\r\n"
                              "\t- Oui Pour Tout : vous continuez en passant toutes les erreurs."});
        EXPECT_EQ(exists(trees.path("r2/d1/d2")), c.restRuns);
        EXPECT_EQ(exists(trees.path("r2/x.txt")), c.restRuns);
        EXPECT_EQ(exists(trees.path("r2/gone")), !c.restRuns);
        EXPECT_EQ(lines("memoResOK").size(), c.restRuns ? 1 + 2 + 1 : 0);
        EXPECT_EQ(checked("cbStopRun"), c.stopRunAfter);
        EXPECT_EQ(bar()->maximum(), c.restRuns ? 2 + 4 + 1 : 100);
        EXPECT_EQ(bar()->value(), bar()->maximum());
        // Not "Fini :o)": a failure line was written.
        EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Terminé : 1 action en échec");
        EXPECT_TRUE(control(tf, "btBatchAll")->isEnabled());
    }
}

TEST_F(Execution, WithoutTheStopBoxAFailureThroughTheFaultSeamIsLoggedAndTheRunGoesOn) {
    tree.file("r1/a.txt", "a");
    tree.file("r1/b.txt", "b");
    choose("rgEA", 2);
    plan();
    FaultyFileOps faulty;
    faulty.fail(FaultyFileOps::Op::StageCopy, 1, ENOSPC);
    tf.setFileOps(faulty);
    control<QCheckBox>(tf, "cbStopRun")->setChecked(false);
    click("btBatchAll");
    // The first copy of the list fails, the second is done.
    const act& first = *tf.programState().actions.actList2;
    const act& second = *first.next;
    EXPECT_EQ(lines("memoResBAD"), QStringList{q(platform::errorText(ENOSPC)) + " -> Copie \"" +
                                               q(first.src) + "\" \"" + q(first.dst) + "\""});
    EXPECT_EQ(lines("memoResOK"),
              QStringList{"Opération réussie -> Copie \"" + q(second.src) + "\" \"" + q(second.dst) + "\""});
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_FALSE(exists(first.dst));
    EXPECT_TRUE(exists(second.dst));
}

TEST_F(Execution, OneListRunsOnTheResultsPageAndAddsToTheEarlierLines) {
    tree.dir("r1/d");
    tree.file("r1/f.txt", std::string(1500, 'f'));
    choose("rgBA", 2);
    choose("rgEA", 2);
    plan();
    tf.tb5Click();
    click("btBAT1");
    EXPECT_EQ(control<QTabWidget>(tf, "PageControl0")->currentWidget()->objectName(), "TS6");
    EXPECT_TRUE(control<QToolButton>(tf, "tb6")->isChecked());
    // The explanatory lines stay above the results of single lists.
    const QStringList initial = lines("memoResBAD");
    ASSERT_FALSE(initial.isEmpty());
    EXPECT_EQ(lines("memoResOK").last(), "Opération réussie -> Création \"" + q(tree.path("r2/d")) + "\"");
    EXPECT_EQ(bar()->value(), bar()->maximum());
    click("btBAT2");
    click("btBAT2");  // the same copy again, over its own result
    EXPECT_EQ(bar()->maximum(), 1 + 1);
    EXPECT_EQ(lines("memoResOK")
                  .count("Opération réussie -> Copie \"" + q(tree.path("r1/f.txt")) + "\" \"" +
                         q(tree.path("r2/f.txt")) + "\""),
              2);
    EXPECT_EQ(lines("memoResBAD"), initial);
    EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Fini :o)");
}

TEST_F(Execution, AnExecutionHoldsSearchesScansImportsAndOtherExecutionsButNotNavigation) {
    for (int i = 0; i < 50; ++i)
        tree.file("r1/f" + std::to_string(i) + ".txt", "x");
    choose("rgEA", 2);
    plan();
    tf.tb6Click();
    std::vector<std::string> heldWrong, freeWrong;
    QString caption;
    clickWith("btBatchAll", [&] {
        caption = textOf(control(tf, "lbActionEnCours"));
        for (const char* name : {"btBatchAll", "btBAT1", "btBAT2", "btBAT3", "btRechRepFic", "btRechDir",
                                 "btRechFic", "btOKR1", "btOKR2", "btRefreshR1", "btImportR1", "btImportR2",
                                 "Button3", "btDelSubDirEmpty1", "btExportActOK"})
            if (control(tf, name)->isEnabled()) heldWrong.emplace_back(name);
        for (const char* name : {"tb1", "tb4", "tb5", "tb7", "btBATEdit2", "cbStopRun"})
            if (!control(tf, name)->isEnabled()) freeWrong.emplace_back(name);
        tf.tb1Click();  // navigation works meanwhile
    });
    EXPECT_EQ(heldWrong, std::vector<std::string>{});
    EXPECT_EQ(freeWrong, std::vector<std::string>{});
    EXPECT_TRUE(caption.startsWith("Copie du fichier \"")) << caption.toStdString();
    EXPECT_EQ(lines("memoResOK").size(), 50);
    for (const char* name : {"btBatchAll", "btBAT1", "btRechRepFic", "btRechDir", "btOKR1", "btImportR1"})
        EXPECT_TRUE(control(tf, name)->isEnabled()) << name;
}

TEST_F(Execution, ScriptsAreWrittenInTheFormatOfTheirNameAndConfirmed) {
    tree.dir("r1/a");
    tree.dir("r1/a/b");
    choose("rgBA", 2);
    plan();
    const struct {
        std::string file;
        std::string bytes;
    } cases[] = {
        // The window writes what the engine builds from the list, in the format of the name.
        {tree.path("actions1.sh"),
         fopa::buildScript(1, tf.programState().actions.actList1, fopa::ScriptFormat::Shell).bytes},
        {tree.path("actions1.BAT"),
         "MKDIR \"" + tree.path("r2/a") + "\"\r\nMKDIR \"" + tree.path("r2/a/b") + "\"\r\n"},
    };
    for (const auto& c : cases) {
        Dialogs::beginScript();
        setText("edBAT1", c.file);
        click("btBATEdit1");
        EXPECT_EQ(readFile(c.file), c.bytes);
        EXPECT_EQ(messages(), QStringList{"Exportation OK dans " + q(c.file)});
    }
    EXPECT_NE(
        readFile(tree.path("actions1.sh"))
            .find("\nfopa_mkdir '" + tree.path("r2/a") + "' 1\nfopa_mkdir '" + tree.path("r2/a/b") + "' 1\n"),
        std::string::npos);
    // A script that cannot be written is told with the reason; nothing is confirmed.
    Dialogs::beginScript();
    setText("edBAT3", tree.path("missing/actions3.sh"));
    click("btBATEdit3");
    EXPECT_EQ(messages(), QStringList{"Exportation impossible dans " + q(tree.path("missing/actions3.sh")) +
                                      " : " + q(platform::errorText(ENOENT))});
}

TEST_F(Execution, ScriptsAskedByTheCommandLineAreWrittenWithoutConfirmation) {
    const std::string script = tree.path("out1.sh");
    tf.setArguments({"-bat1", script});
    tf.FormShow();
    tf.FormActivate();
    EXPECT_EQ(readFile(script), "");  // the lists are empty
    EXPECT_EQ(messages(), QStringList{});
    // After the automated run a click confirms again.
    click("btBATEdit1");
    EXPECT_EQ(messages(), QStringList{"Exportation OK dans " + q(script)});
}

TEST_F(Execution, LogsSaveTheMemoLinesAndTellWhereOrWhyNot) {
    tree.file("r1/a.txt", "a");
    choose("rgEA", 2);
    plan();
    click("btBatchAll");
    const std::string ok = tree.path("ok.log");
    setText("edLogOk", ok);
    click("btExportActOK");
    EXPECT_EQ(readFile(ok), "Opération réussie -> Copie \"" + tree.path("r1/a.txt") + "\" \"" +
                                tree.path("r2/a.txt") + "\"" + kLogLineEnd);
    const std::string bad = tree.path("nowhere/bad.log");
    setText("edLogBAD", bad);
    click("btExportActFail");
    EXPECT_EQ(messages(),
              (QStringList{"Exportation OK dans " + q(ok), "Exportation impossible dans " + q(bad) + " : " +
                                                               q(platform::errorText(ENOENT))}));
}

// Journals and a trash of this suite's own, set before any window of it is made: an undo here never finds
// another test's run.
class ExecutionUndo : public Execution {
protected:
    static void SetUpTestSuite() {
        homes_ = new TempTree;
        setenv("XDG_STATE_HOME", homes_->dir("state").c_str(), 1);
        setenv("XDG_DATA_HOME", homes_->dir("data").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete homes_;
        homes_ = nullptr;
    }
    static std::string trashFile(const std::string& name) { return homes_->path("data/Trash/files/" + name); }

    static TempTree* homes_;
};

TempTree* ExecutionUndo::homes_ = nullptr;

// A mirror with the trash box checked as it starts: what it deletes and replaces waits in the trash, and
// "Annuler la dernière exécution" puts the tree back.
TEST_F(ExecutionUndo, TheTrashKeepsWhatAMirrorDeletesAndReplacesAndUndoPutsItBack) {
    tree.file("r1/a.txt", "new", localTime(2024, 5, 1));
    tree.file("r2/a.txt", "old", localTime(2020, 1, 1));
    tree.file("r2/extra.txt", "extra");
    EXPECT_TRUE(checked("cbTrash"));
    EXPECT_TRUE(control<LineView>(tf, "memoResOK")->followLast());
    EXPECT_TRUE(control<LineView>(tf, "memoResBAD")->followLast());
    choose("rgEA", 2);
    choose("rgFA", 1);  // delete what is only in R2
    choose("rgGA", 6);  // the newer over the older
    plan();
    click("btBatchAll");
    ASSERT_EQ(lines("memoResBAD"), QStringList{});
    // A rate and a time left follow once a run has lasted long enough; a loaded machine may get there.
    EXPECT_TRUE(textOf(control(tf, "lbProgress")).startsWith("Actions : 2 / 2 - Données : 3 o / 3 o"))
        << textOf(control(tf, "lbProgress")).toStdString();
    EXPECT_EQ(readFile(tree.path("r2/a.txt")), "new");
    EXPECT_EQ(readFile(trashFile("a.txt")), "old");
    EXPECT_EQ(readFile(trashFile("extra.txt")), "extra");

    click("btUndo");
    EXPECT_EQ(lines("memoResBAD"), QStringList{});
    EXPECT_EQ(lines("memoResOK").size(), 2);
    EXPECT_EQ(readFile(tree.path("r2/a.txt")), "old");
    EXPECT_EQ(readFile(tree.path("r2/extra.txt")), "extra");
    // The copy the undo took away waits in the trash in place of the old file: nothing is unlinked.
    EXPECT_EQ(readFile(trashFile("a.txt")), "new");
    EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Fini :o)");
    click("btUndo");  // nothing left to undo
    EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Aucune exécution à annuler");
}

TEST_F(ExecutionUndo, ArreterEndsTheExecutionAfterTheOperationUnderWayWithOneLine) {
    for (int i = 0; i < 50; ++i)
        tree.file("r1/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
    choose("rgEA", 2);
    plan();
    tf.tb6Click();
    clickWith("btBatchAll", [&] { click("btStop"); });
    const QStringList done = lines("memoResOK");
    EXPECT_LT(done.size(), 50);
    EXPECT_EQ(lines("memoResBAD"), QStringList{q(stoppedLine(StoppedWork::Execution))});
    EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Arrêté par l'utilisateur");
    // Every file copied is whole; none was begun and left.
    EXPECT_EQ(listNames(tree.path("r2")).size(), std::size_t(done.size()));
    for (const std::string& name : listNames(tree.path("r2")))
        EXPECT_EQ(readFile(tree.path("r2/" + name)), std::string(1000, 'x')) << name;
    // The next execution is not stopped by the old request.
    click("btBatchAll");
    EXPECT_EQ(lines("memoResBAD"), QStringList{});
    EXPECT_EQ(listNames(tree.path("r2")).size(), 50u);
}

// Power Up ! stopped during its first scan: the scan ends at once, nothing after it starts, and only the
// scan's line says so.
TEST_F(ExecutionUndo, AStopDuringTheOneClickRunEndsItBeforeItsNextStep) {
    for (int i = 0; i < 200; ++i)
        tree.file("r1/d" + std::to_string(i) + "/f.txt", "x");
    choose("rgBA", 2);
    choose("rgEA", 2);
    clickWith("Button3", [&] { tf.btStopClick(); });
    EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});
    // Below the opening lines, as nothing ran to clear them.
    EXPECT_EQ(lines("memoResBAD").count(q(stoppedLine(StoppedWork::Scan))), 1);
    EXPECT_EQ(lines("memoResBAD").count(q(stoppedLine(StoppedWork::Execution))), 0);
    EXPECT_EQ(lines("memoResBAD").last(), q(stoppedLine(StoppedWork::Scan)));
    EXPECT_EQ(textOf(control(tf, "lbActionEnCours")), "Arrêté par l'utilisateur");
}

// A search stopped between two of its passes leaves part of a plan: it cannot run until a search completes.
TEST_F(ExecutionUndo, AStoppedSearchsPlanIsNotExecutedUntilASearchCompletes) {
    for (int i = 0; i < 100; ++i)
        tree.dir("r1/d" + std::to_string(i));
    tree.file("r1/f.txt", "f");
    choose("rgBA", 2);
    choose("rgEA", 2);
    tf.scanR1();
    tf.scanR2();
    clickWith("btRechRepFic", [&] { tf.btStopClick(); });
    const QString refused = q(stoppedLine(StoppedWork::Search));
    EXPECT_EQ(lines("memoResBAD").last(), refused);
    click("btBatchAll");
    EXPECT_EQ(lines("memoResBAD").last(), refused);
    EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});
    click("btBAT1");
    EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});

    click("btRechRepFic");  // a search that completes
    click("btBatchAll");
    EXPECT_EQ(lines("memoResBAD"), QStringList{});
    EXPECT_EQ(listNames(tree.path("r2")).size(), 101u);
}

TEST(FailurePrompt, TheMessageIsTheLineBetweenTheQuestionsPieces) {
    EXPECT_EQ(
        failurePromptText("E -> Création \"/x\""),
        "Une erreur est survenue :\r\nE -> Création \"/x\"\r\n\r\n\tVoulez-vous continuer ?\r\n\t- Oui : "
        "vous continuez jusqu'à la prochaine erreur.\r\n\t- Non : vous arrêtez tout ici.\r\n\t- Oui Pour "
        "Tout : vous continuez en passant toutes les erreurs.");
}

}  // namespace
}  // namespace fopa::test
