// Finding one's way in the window: the tool bar always presses the page on screen, whatever brought it up; a
// search leaves a user who moved away where they went; the keyboard reaches every page, quits, scans again
// and walks each page in reading order, indicators included.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/WindowPlanView.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/DirField.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

// Index i belongs to button tb(i+1) and to the shortcut Ctrl+(i+1). The last entry breaks the
// numbering: tb7 and Ctrl+7 show TS9.
const char* const kPages[] = {"TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS9"};

class Navigation : public testing::Test {
protected:
    // The window already exists here, so its directory edits are overwritten after it has filled
    // in its defaults. R1 gets one file and R2 stays empty. Starting the script first means that
    // any dialog a test causes is recorded and answered by the script.
    void SetUp() override {
        Dialogs::beginScript();
        tree.file("r1/a.txt", "a");
        tree.dir("r2");
        setText("edDossier1", tree.path("r1"));
        setText("edDossier2", tree.path("r2"));
    }
    void TearDown() override { Dialogs::endScript(); }

    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }
    QString currentPage(const char* pageControl = "PageControl0") {
        return control<QTabWidget>(tf, pageControl)->currentWidget()->objectName();
    }
    // The page whose button is pressed, "" when none is, "several" when more than one is.
    QString pressedPage() {
        QString pressed;
        // Covers tb1 to tb7, the buttons with a page; tb8 quits and has none.
        for (int i = 0; i < 7; ++i) {
            if (!control<QToolButton>(tf, QStringLiteral("tb%1").arg(i + 1))->isChecked()) continue;
            // Stops at the second pressed button, so a page name as the result means that exactly
            // one button is down.
            if (!pressed.isEmpty()) return QStringLiteral("several");
            pressed = QString::fromLatin1(kPages[i]);
        }
        return pressed;
    }
    // Goes through the accessibility interface, as a screen reader would, instead of calling
    // click(). The assertions leave just this helper when they fail; the test then continues and
    // compares the page as usual.
    void accessibleAction(const char* tool, const QString& action) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(control(tf, tool));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->actionInterface(), nullptr);
        ASSERT_TRUE(button->actionInterface()->actionNames().contains(action))
            << button->actionInterface()->actionNames().join(", ").toStdString();
        button->actionInterface()->doAction(action);
    }
    // A real key press through the window system's path, so shortcuts see it.
    void keys(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focused widget the key goes to the window itself, so shortcuts can be tried
        // before anything has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &tf;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(Navigation, TheToolBarPressesThePageOnScreenWhateverBroughtItUp) {
    // Shortcuts and keyboard focus depend on an active window, so it is shown and activated before
    // any key is sent.
    tf.show();
    QApplication::setActiveWindow(&tf);
    NoPump pump;
    WindowPlanView plan(tf, pump);
    // The steps share one window and must stay in this order: each step on "the pressed button"
    // relies on the one before it having pressed that button.
    const struct {
        const char* how;
        std::function<void()> act;
        const char* page;
    } cases[] = {
        {"a click on a button", [&] { control<QToolButton>(tf, "tb3")->click(); }, "TS3"},
        {"a click on the pressed button", [&] { control<QToolButton>(tf, "tb3")->click(); }, "TS3"},
        {"an assistive tool's toggle",
         [&] { accessibleAction("tb5", QAccessibleActionInterface::toggleAction()); }, "TS5"},
        {"an assistive tool's toggle of the pressed button",
         [&] { accessibleAction("tb5", QAccessibleActionInterface::toggleAction()); }, "TS5"},
        {"Ctrl+6", [&] { keys(Qt::Key_6, Qt::ControlModifier); }, "TS6"},
        {"a planned-action line",
         [&] {
             // Writes a line straight into the plan view, which has to bring up page 4 without a
             // search having been started by a button.
             plan.showPlannedAction("[AA.00]", clRed, "Ne Rien Faire", clBlack, "/a", clRed, "", clBlack, 0);
         },
         "TS4"},
        {"the about button", [&] { tf.tb7Click(); }, "TS9"},
        {"Tout Executer", [&] { control<QPushButton>(tf, "btBatchAll")->click(); }, "TS6"},
        {"the removal of empty directories",
         [&] {
             // The directory is created as the step runs, and its path is queued as the answer to
             // the directory question that the button asks.
             Dialogs::scriptText(QString::fromStdString(tree.dir("empties/e")));
             control<QPushButton>(tf, "btDelSubDirEmpty1")->click();
         },
         "TS6"},
        {"Lancer Recherche",
         [&] {
             // Returns to page 1 so that the search starts from a page other than the one it has
             // to bring up.
             tf.tb1Click();
             control<QPushButton>(tf, "btRechRepFic")->click();
         },
         "TS4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.act();
        // The page on screen and the pressed button are compared with the same name, so neither
        // can change without the other.
        EXPECT_EQ(currentPage(), c.page);
        EXPECT_EQ(pressedPage(), c.page);
    }
}

// A search with lines to write: "do nothing" lines are not filtered.
class SearchFollow : public Navigation {
protected:
    void SetUp() override {
        // Runs first because it sets the two directory edits that the scans below read.
        Navigation::SetUp();
        for (int i = 0; i < 50; ++i)
            tree.file("r1/f" + std::to_string(i) + ".txt", "x");
        // R2 is empty, so R1's files produce "do nothing" lines, which the filter would hide.
        // Without it there are 51 files to report, the fifty made here and a.txt.
        control<QCheckBox>(tf, "cbNRFFic")->setChecked(false);
        tf.scanR1();
        tf.scanR2();
    }
};

TEST_F(SearchFollow, ALineBringsUpPageFourUnlessTheUserMovedSinceTheSearchBegan) {
    tf.tb1Click();
    control<QPushButton>(tf, "btRechFic")->click();
    EXPECT_EQ(currentPage(), "TS4");
    EXPECT_EQ(pressedPage(), "TS4");

    for (const char* button : {"btRechFic", "btRechRepFic"}) {
        SCOPED_TRACE(button);
        tf.tb1Click();
        // The user moves to page 2 while the search is running. The assertion makes sure that this
        // move took place; without it the checks below would say nothing about following.
        ASSERT_TRUE(clickDuring(tf, control<QAbstractButton>(tf, button), [&] { tf.tb2Click(); }));
        // A good part of the 51 lines must still arrive: the move keeps the page from changing but
        // does not stop the search.
        EXPECT_GT(control<LineView>(tf, "reFic")->lineCount(), 40);
        EXPECT_EQ(currentPage(), "TS2");
        EXPECT_EQ(pressedPage(), "TS2");
    }
    // The next search follows again.
    tf.tb1Click();
    control<QPushButton>(tf, "btRechFic")->click();
    EXPECT_EQ(currentPage(), "TS4");
}

TEST_F(SearchFollow, AnEmptyPlanSaysThereIsNoAction) {
    // Turns the filter back on, undoing the setup, so the same files now leave both views without
    // a line.
    control<QCheckBox>(tf, "cbNRFFic")->setChecked(true);
    control<QPushButton>(tf, "btRechRepFic")->click();
    for (const char* name : {"reRep", "reFic"}) {
        const auto* view = control<LineView>(tf, name);
        EXPECT_EQ(view->lineCount(), 0) << name;
        // The placeholder is what an empty view displays, and it tells the user that the search
        // has finished without finding work.
        EXPECT_EQ(view->placeholderText(), "Aucune action") << name;
    }
}

TEST_F(Navigation, CtrlAndADigitShowsThatPageAndF5ScansBothSides) {
    tf.show();
    QApplication::setActiveWindow(&tf);
    // Counts down because the window opens on page 1: beginning with Ctrl+7 makes every key press
    // a change of page. Qt numbers the digit keys consecutively, so Key_1 + 6 is Key_7.
    for (int i = 6; i >= 0; --i) {
        keys(Qt::Key_1 + i, Qt::ControlModifier);
        EXPECT_EQ(currentPage(), kPages[i]);
        EXPECT_EQ(pressedPage(), kPages[i]);
    }
    // The labels name the scanned directories, which shows that one key press handled both sides;
    // the count of 1 is a.txt.
    keys(Qt::Key_F5);
    EXPECT_EQ(textOf(control(tf, "lbRepR1")).toStdString(), "Répertoire R1 : " + tree.path("r1"));
    EXPECT_EQ(textOf(control(tf, "lbRepR2")).toStdString(), "Répertoire R2 : " + tree.path("r2"));
    EXPECT_EQ(countOf(tf.programState().r1.files), 1);
}

TEST_F(Navigation, CtrlQEndsTheEventLoopWithoutAsking) {
    tf.show();
    QApplication::setActiveWindow(&tf);
    // Sent from inside the running loop, since the shortcut has to end exec().
    QTimer::singleShot(0, &tf, [&] { keys(Qt::Key_Q, Qt::ControlModifier); });
    QTimer guard;  // the loop must not hang when the shortcut fails to end it
    guard.setSingleShot(true);
    // If the shortcut fails, the loop ends after five seconds with 1 and the comparison with 0
    // reports it.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// The names met when Tab is pressed from the first control on, each once, until the chain comes round.
QStringList tabChain(QWidget& window) {
    QStringList names;
    QWidget* first = control(window, "tb1");
    // Qt links a window's widgets in a ring, so the walk ends when it is back at tb1, which itself
    // is not in the result. Visibility is not examined, so controls on pages that are not on
    // screen are included and one walk covers the whole window. Unnamed widgets and those that Tab
    // skips are left out.
    for (QWidget* w = first->nextInFocusChain(); w && w != first; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty()) names.append(w->objectName());
    return names;
}

// `expected` appears in this order in `chain`.
void expectInOrder(const QStringList& chain, const std::vector<const char*>& expected) {
    // Starts below every valid index, so a name at position 0 is accepted.
    qsizetype at = -1;
    for (const char* name : expected) {
        const qsizetype next = chain.indexOf(QString::fromLatin1(name));
        ASSERT_NE(next, -1) << name;
        EXPECT_GT(next, at) << name << " comes too early";
        // Keeps the furthest position reached, so one early name does not lower the bar for the
        // rest. With positions 4, 2, 3 both 2 and 3 are reported, because each is compared with 4.
        at = std::max(at, next);
    }
}

TEST_F(Navigation, TabFollowsTheReadingOrderOfEachPage) {
    // Other controls may lie between the expected ones, as tb3 to tb7 do between tb2 and tb8; only
    // the relative order is tested. tb1 is not expected because the walk starts from it.
    const QStringList chain = tabChain(tf);
    expectInOrder(
        chain, {"tb2", "tb8",
                // [1]: the R1 box, the R2 box beside it, the profiles, Power Up, the buttons below
                "edDossier1", "imgR1", "btOKR1", "btParcoursR1", "btExploreR1", "btImportR1", "EditFiltre1",
                "CBSousDossier1", "cbListingR1", "edDossier2", "imgR2", "btOKR2", "cbListingR2", "edProfil",
                "cbProfil", "btExportProfil", "Button3", "btMainAide", "btDelSubDirEmpty1",
                // [2] and its target fields
                "rgAA_0", "rgAB_0", "rgAC_0", "edDossierAB", "imgRAB", "btParcoursRAB", "btExploreRAB",
                "edDossierAC",
                // [6]
                "memoResOK", "edLogOk", "btExportActOK", "memoResBAD", "edLogBAD", "btExportActFail",
                "cbStopRun", "btBatchAll"});
}

TEST_F(Navigation, TabReachesTheIndicatorAndSpaceOffersToCreateTheDirectory) {
    tf.show();
    QApplication::setActiveWindow(&tf);
    // Gives a path without creating anything there, so the directory can exist at the end only if
    // the answer led to its creation.
    const std::string wanted = tree.path("new");
    setText("edDossier1", wanted);
    control(tf, "edDossier1")->setFocus();
    keys(Qt::Key_Tab);
    // Fatal, because Space goes to whatever has the focus and would otherwise act on some other
    // control.
    ASSERT_EQ(QApplication::focusWidget(), control(tf, "imgR1"));
    // Has to be queued before the key press, since the question is asked while the key is handled.
    Dialogs::scriptAnswer(Dialogs::Answer::Yes);
    keys(Qt::Key_Space);
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, "confirm");
    EXPECT_TRUE(exists(wanted));
}

}  // namespace
}  // namespace fopa::test
