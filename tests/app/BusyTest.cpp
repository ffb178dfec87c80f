// The one busy state over the window's controls: which are held and given back, and a window that keeps its
// tool bar, refuses a second scan of the same side and closes only once a scan has ended. Which operations
// conflict is the engine's rule (tests/engine/BusyTest).
#include "app/Busy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "tests/app/WindowSupport.h"
#include "tests/support/StoppableWork.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

TEST(BusyState, HoldsConflictingTriggersAndGivesBackTheStateTheyShouldHave) {
    Busy busy;
    QPushButton scan1, scan2, exportR1;
    exportR1.setEnabled(false);  // nothing to export yet
    busy.registerTrigger(&scan1, Work::ScanR1);
    busy.registerTrigger(&scan2, Work::ScanR2);
    busy.registerTrigger(&exportR1, Work::ExportListingR1);
    int idle = 0;
    QObject::connect(&busy, &Busy::becameIdle, [&] { ++idle; });
    {
        const Busy::Scope outer = busy.begin(Work::ScanR1);
        EXPECT_FALSE(scan1.isEnabled());
        EXPECT_TRUE(scan2.isEnabled());
        EXPECT_FALSE(busy.mayStart(Work::ScanR1));
        EXPECT_TRUE(busy.mayStart(Work::ScanR2));
        // The scan's own rule enables the export; the button waits for the scan's end.
        busy.setEnabled(&exportR1, true);
        EXPECT_FALSE(exportR1.isEnabled());
        EXPECT_TRUE(busy.wantsEnabled(&exportR1));
        {
            const Busy::Scope inner = busy.begin(Work::ScanR2);
            EXPECT_FALSE(scan2.isEnabled());
        }
        EXPECT_TRUE(scan2.isEnabled());
        EXPECT_EQ(idle, 0);
        EXPECT_FALSE(busy.idle());
    }
    EXPECT_TRUE(busy.idle());
    EXPECT_EQ(idle, 1);
    EXPECT_TRUE(scan1.isEnabled());
    EXPECT_TRUE(exportR1.isEnabled());
    // A trigger disabled for its own reasons stays so after a hold.
    busy.setEnabled(&scan2, false);
    { const Busy::Scope scope = busy.begin(Work::ScanR2); }
    EXPECT_FALSE(scan2.isEnabled());
}

// Each "Arrêter" is enabled exactly while an operation that can be stopped runs, alone or inside another.
TEST(BusyState, StopControlsAreEnabledExactlyWhileAnOperationThatCanBeStoppedRuns) {
    const auto& cases = kStoppableCases;
    Busy busy;
    QPushButton stop;
    busy.registerStop(&stop);
    EXPECT_FALSE(stop.isEnabled());
    for (const auto& c : cases) {
        {
            const Busy::Scope scope = busy.begin(c.work);
            EXPECT_EQ(stop.isEnabled(), c.stoppable) << int(c.work);
            EXPECT_EQ(busy.stoppable(), c.stoppable) << int(c.work);
        }
        EXPECT_FALSE(stop.isEnabled()) << int(c.work);
    }
    {
        const Busy::Scope run = busy.begin(Work::PowerUp);
        {
            const Busy::Scope load = busy.begin(Work::LoadProfile);
            EXPECT_TRUE(stop.isEnabled());
        }
        EXPECT_TRUE(stop.isEnabled());
    }
    EXPECT_FALSE(stop.isEnabled());
    // A control registered while an operation runs takes its state at once.
    const Busy::Scope scan = busy.begin(Work::ScanR2);
    QPushButton late;
    busy.registerStop(&late);
    EXPECT_TRUE(late.isEnabled());
}

// ---- in the window

class BusyWindow : public testing::Test {
protected:
    void SetUp() override {
        Dialogs::beginScript();
        tree.file("a.txt");
        tree.file("sub/b.txt");
        control<QLineEdit>(tf, "edDossier1")->setText(QString::fromStdString(tree.root()));
    }
    void TearDown() override { Dialogs::endScript(); }

    // Runs `during` inside the scan of R1: the walk's first pass of the event loop delivers it.
    void scanR1With(const std::function<void()>& during) {
        ASSERT_TRUE(clickDuring(tf, control<QPushButton>(tf, "btOKR1"), during)) << "the scan did not pump";
    }
    bool enabled(const char* name) { return control(tf, name)->isEnabled(); }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(BusyWindow, AScanHoldsWhatWouldRebuildItsInventoryAndNothingElse) {
    // An execution would change the tree under the scan.
    const char* const held[] = {"btOKR1",       "btRefreshR1", "btImportR1", "btExportR1", "Button3",
                                "btRechRepFic", "btRechDir",   "btRechFic",  "btBatchAll", "btBAT1"};
    const char* const free[] = {"btOKR2", "btRefreshR2", "btImportR2", "btBATEdit1", "btParcoursR1",
                                "tb1",    "tb2",         "tb7",        "tb8"};
    std::vector<std::string> heldWrong, freeWrong;
    scanR1With([&] {
        EXPECT_TRUE(tf.busy().running(Work::ScanR1));
        for (const char* name : held)
            if (enabled(name)) heldWrong.emplace_back(name);
        for (const char* name : free)
            if (!enabled(name)) freeWrong.emplace_back(name);
    });
    EXPECT_EQ(heldWrong, std::vector<std::string>{});
    EXPECT_EQ(freeWrong, std::vector<std::string>{});
    EXPECT_TRUE(tf.busy().idle());
    for (const char* name : held)
        EXPECT_TRUE(enabled(name)) << name;
}

TEST_F(BusyWindow, TheSameSideCannotBeScannedAgainMeanwhileTheOtherCan) {
    const std::string other = tree.dir("other");
    control<QLineEdit>(tf, "edDossier2")->setText(QString::fromStdString(other));
    scanR1With([&] {
        // Enter cannot be disabled: its handler refuses, so no message about the missing text appears.
        control<QLineEdit>(tf, "edDossier1")->setText("/nowhere");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(control(tf, "edDossier1"), &enter);
        tf.btRefreshR1Click();
        control<QPushButton>(tf, "btOKR2")->click();
    });
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(textOf(control(tf, "lbRepR1")).toStdString(), "Répertoire R1 : " + tree.root());
    EXPECT_EQ(countOf(tf.programState().r1.files), 2);
    EXPECT_EQ(textOf(control(tf, "lbRepR2")).toStdString(), "Répertoire R2 : " + other);
}

TEST_F(BusyWindow, ClosingDuringAScanWaitsForItsEnd) {
    ASSERT_EQ(symlink(tree.path("a.txt").c_str(), tree.path("lien").c_str()), 0);
    tf.show();
    bool visibleAfterClose = false;
    scanR1With([&] {
        tf.close();
        visibleAfterClose = tf.isVisible();
    });
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(countOf(tf.programState().r1.files), 2);
    // The link would be reported; a window about to close does not hold itself up with it.
    EXPECT_EQ(tf.sideScan(Side::R1).report.symlinksSkipped, 1);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(tf.isVisible());
}

TEST_F(BusyWindow, QuittingWhileBusyEndsTheLoopOnlyOnceIdle) {
    std::optional<Busy::Scope> scan;
    bool loopRanAfterQuit = false;
    QTimer::singleShot(0, &tf, [&] {
        scan.emplace(tf.busy().begin(Work::ScanR1));
        control<QToolButton>(tf, "tb8")->click();
        QTimer::singleShot(20, &tf, [&] {
            loopRanAfterQuit = true;
            scan.reset();
        });
    });
    QTimer guard;  // the loop must not hang when the quit is lost
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(loopRanAfterQuit);
}

}  // namespace
}  // namespace fopa::test
