// Page [4] in the window: the planned-action lines in their view, and the three search buttons with what
// they clear, fill and hold while they run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <thread>

#include "app/WindowPlanView.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

// Builds a TF window over temporary directories, writes plan lines to it directly or presses its
// search buttons, then reads back what the widgets and the engine's action lists hold. Piece and
// runsOf turn a rendered line into comparable values, so text, colour and weight are checked
// together. The first fixture hands lines to WindowPlanView itself; the second scans two small
// trees and lets the searches write the lines. Where a test must tell a cleared view from an
// untouched one, it plants old lines before the click. Dialogs are scripted in both fixtures, so
// what a handler shows can be read back afterwards.
struct Piece {
    QString text;
    Colour colour;
    bool bold;
    bool operator==(const Piece&) const = default;
};

// GoogleTest picks this up when two lists of pieces differ, so a failure shows the text, the
// hexadecimal colour and the weight instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Piece& run) {
    return out << '"' << run.text.toStdString() << "\" " << std::hex << run.colour
               << (run.bold ? " bold" : "");
}

std::vector<Piece> runsOf(const LineView& view, int line) {
    std::vector<Piece> runs;
    // rgb() carries the alpha in its top byte. The mask drops it, so an opaque red 0xFFFF0000
    // becomes 0xFF0000 and can equal a Colour constant.
    for (const LineRun& run : view.lineRuns(line))
        runs.push_back({run.text, Colour(run.colour.rgb() & 0xFFFFFF), run.bold});
    return runs;
}

class PlanViewInWindow : public testing::Test {
protected:
    // Declared first: the script outlives everything the test makes.
    Dialogs::ScriptedDialogs dialogs;

    LineView* view(const char* name) { return control<LineView>(tf, name); }
    QString currentPage(const char* pageControl) {
        return control<QTabWidget>(tf, pageControl)->currentWidget()->objectName();
    }

    TempTree home;
    // Members are built in declaration order, so HOME already points to the temporary directory
    // when tf is constructed. Placed below tf, the window would start with the user's own HOME.
    ScopedEnv homeEnv{"HOME", home.root()};
    TF tf;
    NoPump pump;
    // Takes tf and pump, so it stays below both: it is built after them and destroyed before them.
    WindowPlanView plan{tf, pump};
};

// The two spaces between pieces belong to a run: the first two pieces carry them at their end, the
// fourth at its start. "Créer    " is already padded to 9 characters, so its run is 11 long. An
// empty third or fourth piece adds no run.
TEST_F(PlanViewInWindow, ALineIsItsPiecesJoinedByTwoSpacesWithABoldVerbInTheViewOfItsKind) {
    const struct {
        const char *piece1, *piece2, *piece3, *piece4;
        Colour colour1, colour3, colour4;
        int kind;
        const char* view;
        std::vector<Piece> runs;
    } cases[] = {
        {"[AB.01]",
         "Créer    ",
         "/r/ab/sub",
         "",
         clRed,
         clBlue,
         clBlack,
         DISP_MKDIR,
         "reRep",
         {{"[AB.01]  ", clRed, false}, {"Créer      ", clBlack, true}, {"/r/ab/sub", clBlue, false}}},
        {"[AA.02]",
         "Supprimer",
         "/r1/d",
         "et conserver /r2/d",
         clRed,
         clRed,
         clGreen,
         DISP_RMDIR,
         "reRep",
         {{"[AA.02]  ", clRed, false},
          {"Supprimer  ", clBlack, true},
          {"/r1/d", clRed, false},
          {"  et conserver /r2/d", clGreen, false}}},
        {"[BA.00]",
         "Ne Rien Faire",
         "",
         "",
         clBlue,
         clBlack,
         clBlack,
         DISP_NOTHING,
         "reRep",
         {{"[BA.00]  ", clBlue, false}, {"Ne Rien Faire  ", clBlack, true}}},
        // An empty third piece leaves four spaces between the verb and the fourth.
        {"[GA.02]",
         "Supprimer ",
         "",
         "et conserver /r2/f",
         clOlive,
         clRed,
         clGreen,
         DISP_FILE,
         "reFic",
         {{"[GA.02]  ", clOlive, false},
          {"Supprimer   ", clBlack, true},
          {"  et conserver /r2/f", clGreen, false}}},
        {"[EA.01]",
         "Supprimer ",
         "/r1/f",
         "",
         clBlue,
         clRed,
         clBlack,
         DISP_FILE,
         "reFic",
         {{"[EA.01]  ", clBlue, false}, {"Supprimer   ", clBlack, true}, {"/r1/f", clRed, false}}},
        // Only the file kind is told apart.
        {"[X]",
         "V",
         "p",
         "",
         clGreen,
         clBlack,
         clBlack,
         7,
         "reRep",
         {{"[X]  ", clGreen, false}, {"V  ", clBlack, true}, {"p", clBlack, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece1);
        LineView* target = view(c.view);
        LineView* other = view(c.view == std::string("reRep") ? "reFic" : "reRep");
        // Both views keep their lines from one case to the next, so the target is judged by its
        // last line and the other view by an unchanged count, not by being empty.
        const int otherLines = other->lineCount();
        plan.showPlannedAction(c.piece1, c.colour1, c.piece2, clBlack, c.piece3, c.colour3, c.piece4,
                               c.colour4, c.kind);
        EXPECT_EQ(runsOf(*target, target->lineCount() - 1), c.runs);
        EXPECT_EQ(other->lineCount(), otherLines);
    }
}

TEST_F(PlanViewInWindow, ALineBringsUpTheListingOfPageFourWithItsButton) {
    tf.tb2Click();
    // Puts the other sub-tab in front first, so that PageControl4 has to move for the check on
    // TS42 to pass.
    control<QTabWidget>(tf, "PageControl4")->setCurrentWidget(control(tf, "TS41"));
    plan.showPlannedAction("[AA.01]", clRed, "Supprimer", clBlack, "/a", clRed, "", clBlack, DISP_RMDIR);
    EXPECT_EQ(currentPage("PageControl0"), "TS4");
    EXPECT_EQ(currentPage("PageControl4"), "TS42");
    EXPECT_FALSE(control<QToolButton>(tf, "tb2")->isChecked());
    EXPECT_TRUE(control<QToolButton>(tf, "tb4")->isChecked());
}

TEST_F(PlanViewInWindow, TheViewTakesTheFocusAndFollowsOnlyWhileItsScrollBoxIsChecked) {
    // For each box the unchecked case follows the checked one on the same window, so followLast()
    // has to be switched off again rather than merely keep its starting value.
    const struct {
        const char* box;
        bool checked;
        int kind;
        const char* view;
    } cases[] = {
        {"cbRepScroll", true, DISP_MKDIR, "reRep"},
        {"cbRepScroll", false, DISP_MKDIR, "reRep"},
        {"cbFicScroll", true, DISP_FILE, "reFic"},
        {"cbFicScroll", false, DISP_FILE, "reFic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.checked ? " checked" : " unchecked"));
        QWidget* edit = control(tf, "edDossier1");
        // A checked case leaves the focus in a view, so every round puts it back in the field.
        // focusWidget() gives the child last handed the focus even if the window is not active,
        // and the fatal check below makes sure of the starting point.
        edit->setFocus();
        ASSERT_EQ(tf.focusWidget(), edit);
        control<QCheckBox>(tf, c.box)->setChecked(c.checked);
        plan.showPlannedAction("[C]", clRed, "V", clBlack, "p", clBlack, "", clBlack, c.kind);
        EXPECT_EQ(tf.focusWidget(), c.checked ? static_cast<QWidget*>(view(c.view)) : edit);
        EXPECT_EQ(view(c.view)->followLast(), c.checked);
    }
}

// ---- the search buttons

class SearchButtons : public testing::Test {
protected:
    // r2 is empty, so both entries of r1 exist on one side only: with the two choices made at the
    // end, a full search plans one directory to create and two files to copy. The directory texts
    // come before the scans, which read them.
    void SetUp() override {
        Dialogs::beginScript();
        tree.file("r1/only1/f.txt", std::string(3000, 'f'));
        tree.file("r1/g.txt", std::string(5000, 'g'));
        tree.dir("r2");
        setText("edDossier1", tree.path("r1"));
        setText("edDossier2", tree.path("r2"));
        tf.scanR1();
        tf.scanR2();
        group("rgBA")->setItemIndex(2);  // create in R2
        group("rgEA")->setItemIndex(2);  // copy F1 to R2
    }
    void TearDown() override { Dialogs::endScript(); }

    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }
    RadioGroup* group(const char* name) { return control<RadioGroup>(tf, name); }
    LineView* view(const char* name) { return control<LineView>(tf, name); }
    QStringList lines(const char* name) { return view(name)->lines(); }
    void click(const char* button) { control<QPushButton>(tf, button)->click(); }
    QString currentPage(const char* pageControl) {
        return control<QTabWidget>(tf, pageControl)->currentWidget()->objectName();
    }
    // Refers to the window's own state, so a call made after a click sees the lists as that click
    // left them.
    const ActionLists& lists() { return tf.programState().actions; }
    // What an old run left in the views and on the action pages.
    void leaveOldLines() {
        // After a click, a view that still ends in "old" was left alone, while one that was
        // cleared holds just what the search wrote.
        for (const char* name : {"reRep", "reFic", "Memo1", "Memo2", "Memo3"})
            view(name)->appendLine(QStringLiteral("old"));
    }
    // Runs `during` at the first pass of the event loop inside `button`'s handler.
    void clickWith(const char* button, const std::function<void()>& during) {
        // A fatal assertion needs a void function and leaves only this helper. It also guards the
        // callers' checks: a callback that never ran would otherwise look like one that found
        // nothing wrong.
        ASSERT_TRUE(clickDuring(tf, control<QAbstractButton>(tf, button), during))
            << button << " did not pump";
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(SearchButtons, RechRepReplacesTheDirectoryPlanAndLeavesTheFilePlan) {
    leaveOldLines();
    click("btRechDir");
    EXPECT_EQ(lines("reRep"),
              QStringList{"[BA.02]  Créer      " + QString::fromStdString(tree.path("r2/only1"))});
    // The search empties these pages but does not fill them: it raises dirActions, and showing the
    // action page does the filling.
    EXPECT_EQ(lines("Memo1"), QStringList{});
    EXPECT_EQ(lines("Memo3"), QStringList{});
    EXPECT_EQ(lines("reFic").last(), "old");
    EXPECT_EQ(lines("Memo2"), QStringList{"old"});
    EXPECT_TRUE(tf.refreshFlags().dirActions);
    EXPECT_FALSE(tf.refreshFlags().fileActions);
    EXPECT_EQ(countOf(lists().actList1), 1);
    // Null rather than an emptied list: the set-up only scans, and no file search has run in this
    // window.
    EXPECT_EQ(lists().actList2, nullptr);
    EXPECT_TRUE(control(tf, "btRechDir")->isEnabled());
}

TEST_F(SearchButtons, RechFicReplacesTheFilePlanAndLeavesTheDirectoryPlan) {
    leaveOldLines();
    click("btRechFic");
    // The count is a fatal check because two entries are indexed next. The order is fixed too, the
    // file at the root of r1 first, while whatever follows the source path on a line is left open.
    const QStringList planned = lines("reFic");
    ASSERT_EQ(planned.size(), 2);
    EXPECT_TRUE(
        planned[0].startsWith("[EA.02]  Copier      " + QString::fromStdString(tree.path("r1/g.txt"))));
    EXPECT_TRUE(
        planned[1].startsWith("[EA.02]  Copier      " + QString::fromStdString(tree.path("r1/only1/f.txt"))));
    EXPECT_EQ(lines("Memo2"), QStringList{});
    EXPECT_EQ(lines("Memo1"), QStringList{"old"});
    EXPECT_EQ(lines("reRep").last(), "old");
    EXPECT_TRUE(tf.refreshFlags().fileActions);
    EXPECT_FALSE(tf.refreshFlags().dirActions);
    EXPECT_EQ(countOf(lists().actList2), 2);
    // Each size is cut to whole KB before it is added: 3000 / 1024 gives 2 and 5000 / 1024 gives
    // 4. Dividing the 8000 bytes at once would give 7.
    EXPECT_EQ(lists().copyTotalKB, 2 + 4);
    EXPECT_TRUE(control(tf, "btRechFic")->isEnabled());
}

TEST_F(SearchButtons, LancerRechercheRunsBothFromAnyPageAndPressesTheCalculsButton) {
    tf.tb1Click();
    control<QTabWidget>(tf, "PageControl4")->setCurrentWidget(control(tf, "TS41"));
    leaveOldLines();
    // Filled while the handler runs and compared once it has returned, so a failure names all the
    // controls found in the wrong state together.
    std::vector<std::string> heldWrong, freeWrong;
    clickWith("btRechRepFic", [&] {
        auto* recap = control<QTabWidget>(tf, "PageControl4");
        // A tab is held through its index in the tab widget, so the page is looked up there
        // instead of being asked whether it is enabled.
        if (recap->isTabEnabled(recap->indexOf(control(tf, "TS41")))) heldWrong.emplace_back("TS41");
        for (const char* name : {"btRechRepFic", "btRechDir", "btRechFic", "btBatchAll", "btBAT2",
                                 "btBATEdit2", "btBATRefresh", "btOKR1"})
            if (control(tf, name)->isEnabled()) heldWrong.emplace_back(name);
        // Changing page and exporting stay possible during a search; only what would start a
        // search, a scan or a run, or touch the action pages, is held.
        for (const char* name : {"tb1", "tb5", "tb6", "btExportActOK"})
            if (!control(tf, name)->isEnabled()) freeWrong.emplace_back(name);
    });
    EXPECT_EQ(heldWrong, std::vector<std::string>{});
    EXPECT_EQ(freeWrong, std::vector<std::string>{});
    // Sizes of 1 and 2 also show that the planted "old" lines are gone from both views.
    EXPECT_EQ(lines("reRep").size(), 1);
    EXPECT_EQ(lines("reFic").size(), 2);
    EXPECT_EQ(currentPage("PageControl0"), "TS4");
    EXPECT_EQ(currentPage("PageControl4"), "TS42");
    EXPECT_FALSE(control<QToolButton>(tf, "tb1")->isChecked());
    EXPECT_TRUE(control<QToolButton>(tf, "tb4")->isChecked());
    auto* pages = control<QTabWidget>(tf, "PageControl4");
    EXPECT_TRUE(pages->isTabEnabled(pages->indexOf(control(tf, "TS41"))));
    for (const char* name : {"btRechRepFic", "btRechDir", "btRechFic", "btBatchAll"})
        EXPECT_TRUE(control(tf, name)->isEnabled()) << name;
    EXPECT_EQ(Dialogs::shown().size(), 0);
}

// A file group writing into a relative RE: the searches that apply it say so once and plan nothing, "Power
// Up !" executes nothing; the directory search alone still runs (last: the others leave the lists empty).
TEST_F(SearchButtons, ARelativeTargetDirectoryStopsTheSearchesThatWriteIntoIt) {
    const struct {
        const char* button;
        bool refused;
    } cases[] = {{"btRechFic", true}, {"btRechRepFic", true}, {"Button3", true}, {"btRechDir", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Restarting the script drops the dialogs of the previous case, so the count of one below
        // belongs to this click alone.
        Dialogs::endScript();
        Dialogs::beginScript();
        group("rgEB")->setItemIndex(1);
        setText("edDossierEB", "repE");
        leaveOldLines();
        click(c.button);
        const QList<Dialogs::Shown> shown = Dialogs::shown();
        if (!c.refused) {
            EXPECT_EQ(shown.size(), 0);
            EXPECT_EQ(countOf(lists().actList1), 1);
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind, "message");
        EXPECT_EQ(shown[0].text, "Répertoire EB : chemin absolu attendu -> Recherche annulée \"repE\"");
        // The refusal comes before the clearing: the views keep their old lines, and the lists
        // checked next were never built.
        EXPECT_EQ(lines("reFic").last(), "old");
        EXPECT_EQ(lines("reRep").last(), "old");
        EXPECT_EQ(lists().actList1, nullptr);
        EXPECT_EQ(lists().actList2, nullptr);
        // Looks at the disk as well as the lists, since a plan carried out would have left only1
        // in r2.
        EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});
    }
}

// A directory text edited after its scan is scanned again before any search plans from it: the plan names
// only files of the directory now in the field, whichever button starts the search.
TEST_F(SearchButtons, AnEditedDirectoryIsScannedAgainBeforeEverySearch) {
    tree.file("other/h.txt", "h");
    for (const char* button : {"btRechFic", "btRechRepFic", "Button3"}) {
        SCOPED_TRACE(button);
        tf.scanR1();
        // The trailing slash tests the clean-up too: "other/" is scanned as "other", and both the
        // field and the recorded scan directory end up without the slash.
        setText("edDossier1", tree.path("other") + "/");
        click(button);
        const QStringList planned = lines("reFic");
        // An empty plan would pass the loop below without checking a line.
        ASSERT_FALSE(planned.isEmpty());
        for (const QString& line : planned)
            EXPECT_TRUE(line.contains(QString::fromStdString(tree.path("other/h.txt"))))
                << line.toStdString();
        EXPECT_EQ(textOf(control(tf, "edDossier1")), QString::fromStdString(tree.path("other")));
        EXPECT_EQ(tf.sideScan(Side::R1).directory, tree.path("other"));
        // Back to r1, so that the next round's scan reads r1 again and the switch to "other" is
        // once more an edit made after a scan.
        setText("edDossier1", tree.path("r1"));
    }
    EXPECT_EQ(Dialogs::shown().size(), 0);
}

// The new directory cannot be scanned: its message is shown and nothing is planned from the old listing.
TEST_F(SearchButtons, ASearchStopsWhenTheEditedDirectoryCannotBeScanned) {
    leaveOldLines();
    const QStringList directoryPlan = lines("reRep");
    const QStringList filePlan = lines("reFic");
    setText("edDossier1", tree.path("absent"));
    for (const char* button : {"btRechDir", "btRechFic", "btRechRepFic"})
        click(button);
    EXPECT_EQ(lines("reRep"), directoryPlan);
    EXPECT_EQ(lines("reFic"), filePlan);
    EXPECT_EQ(lists().actList2, nullptr);
    // One message per click: a failed scan does not make the next search fall back on the listing
    // of r1, it tries the new directory again and reports again.
    ASSERT_EQ(Dialogs::shown().size(), 3);
    EXPECT_TRUE(Dialogs::shown()[0].text.contains(QString::fromStdString(tree.path("absent"))));
}

TEST_F(SearchButtons, ShowingTheActionPageFillsTheRebuiltListsOnceAndMettreAJourRefillsAll) {
    click("btRechRepFic");
    const QString r1 = QString::fromStdString(tree.path("r1"));
    const QString r2 = QString::fromStdString(tree.path("r2"));
    const QStringList memo1 = {"MKDIR " + r2 + "/only1"};
    const QStringList memo2 = {"COPY  " + r1 + "/g.txt " + r2 + "/g.txt",
                               "COPY  " + r1 + "/only1/f.txt " + r2 + "/only1/f.txt"};
    tf.tb5Click();
    EXPECT_EQ(lines("Memo1"), memo1);
    EXPECT_EQ(lines("Memo2"), memo2);
    EXPECT_EQ(lines("Memo3"), QStringList{});
    EXPECT_EQ(textOf(control(tf, "lbAct1")), "1");
    EXPECT_EQ(textOf(control(tf, "lbAct2")), "2");
    EXPECT_EQ(textOf(control(tf, "lbAct3")), "0");
    // Showing the page lowers both flags, which is why coming back to it later does not refill it.
    EXPECT_FALSE(tf.refreshFlags().dirActions || tf.refreshFlags().fileActions);
    // Coming back fills nothing twice; a directory search refills pages 1 and 3 only.
    view("Memo2")->appendLine(QStringLiteral("kept"));
    tf.tb1Click();
    tf.tb5Click();
    EXPECT_EQ(lines("Memo1"), memo1);
    // Raises dirActions alone, so the next showing rebuilds Memo1 and leaves the "kept" line in
    // Memo2.
    click("btRechDir");
    tf.tb1Click();
    tf.tb5Click();
    EXPECT_EQ(lines("Memo1"), memo1);
    EXPECT_EQ(lines("Memo2").last(), "kept");
    // Pressed twice so that a refill that appended would show as doubled lines. No flag is raised
    // for the file list here, yet Memo2 loses "kept": the button refills regardless of the flags.
    for (int i = 0; i < 2; ++i)
        click("btBATRefresh");
    EXPECT_EQ(lines("Memo1"), memo1);
    EXPECT_EQ(lines("Memo2"), memo2);
}

}  // namespace
}  // namespace fopa::test
