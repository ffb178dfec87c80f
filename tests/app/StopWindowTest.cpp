// "Arrêter" on the pages where long loops start: [1] for the scans, the listings and the removal of empty
// sub-directories, [4] for the searches, [6] for execution and undo. Each is enabled exactly while such a
// loop runs, and a click in the middle of one ends it with its line.
#include <gtest/gtest.h>

#include <signal.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "engine/Outcome.h"
#include "platform/StopSignals.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "tests/widgets/QtPrinting.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

constexpr const char* kStops[] = {"btStopMain", "btStopCalc", "btStop"};

class StopWindow : public testing::Test {
protected:
    // Declared first: the script outlives everything the test makes.
    Dialogs::ScriptedDialogs dialogs;

    void SetUp() override {
        for (int i = 0; i < 200; ++i)
            tree.file("r1/d" + std::to_string(i) + "/f.txt", "x");
        tree.dir("r2");
        setText("edDossier1", tree.path("r1"));
        setText("edDossier2", tree.path("r2"));
    }
    // A signal a test raised and left is no other test's.
    void TearDown() override { platform::clearStopSignal(); }
    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }
    void choose(const char* group, int item) { control<RadioGroup>(tf, group)->setItemIndex(item); }
    void click(const char* button) { control<QAbstractButton>(tf, button)->click(); }
    QStringList failures() { return control<LineView>(tf, "memoResBAD")->lines(); }
    // Clicks `button`; at the first pass of the event loop inside its handler, notes which stop buttons are
    // enabled and clicks `stop`.
    std::vector<std::string> clickStopping(const char* button, const char* stop) {
        std::vector<std::string> enabled;
        const bool ran = clickDuring(tf, control<QAbstractButton>(tf, button), [&] {
            for (const char* name : kStops)
                if (control(tf, name)->isEnabled()) enabled.emplace_back(name);
            click(stop);
        });
        EXPECT_TRUE(ran) << button << " did not pump";
        return enabled;
    }
    std::vector<std::string> enabledStops() {
        std::vector<std::string> enabled;
        for (const char* name : kStops)
            if (control(tf, name)->isEnabled()) enabled.emplace_back(name);
        return enabled;
    }
    static QString q(const std::string& text) { return QString::fromStdString(text); }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

const std::vector<std::string> kAll(std::begin(kStops), std::end(kStops));

TEST_F(StopWindow, EveryStopButtonSaysArreterAndIsEnabledOnlyWhileALoopRuns) {
    for (const char* name : kStops)
        EXPECT_EQ(textOf(control(tf, name)), QStringLiteral("Arrêter")) << name;
    EXPECT_EQ(enabledStops(), std::vector<std::string>{});
    EXPECT_EQ(clickStopping("btOKR1", "btStopMain"), kAll);
    EXPECT_EQ(enabledStops(), std::vector<std::string>{});
}

// The scan of R1 from page [1]: its inventory is partial, its line says so, and it is scanned again whole
// before anything is planned from it.
TEST_F(StopWindow, ArreterOnTheMainPageStopsAScan) {
    clickStopping("btOKR1", "btStopMain");
    EXPECT_LT(countOf(tf.programState().r1.files), 200);
    // Below the opening lines of the results, which nothing ran to clear.
    EXPECT_EQ(failures().last(), q(stoppedLine(StoppedWork::Scan)));
    EXPECT_EQ(failures().count(q(stoppedLine(StoppedWork::Scan))), 1);
    EXPECT_TRUE(tf.sideScan(Side::R1).failed());
}

// A listing export stopped from page [1] writes no file and hides its bar.
TEST_F(StopWindow, ArreterOnTheMainPageStopsAListingExport) {
    tf.scanR1();
    ASSERT_FALSE(tf.sideScan(Side::R1).failed());
    const std::string listing = tree.path("out/r1.fp0");
    tree.dir("out");
    Dialogs::scriptText(q(listing));
    Dialogs::scriptAnswer(Dialogs::Answer::No);  // without digests
    EXPECT_EQ(clickStopping("btExportR1", "btStopMain"), kAll);
    EXPECT_EQ(failures().last(), q(stoppedLine(StoppedWork::ListingExport)));
    EXPECT_EQ(listNames(tree.path("out")), std::vector<std::string>{});
    EXPECT_TRUE(control(tf, "pbExport")->isHidden());
}

// "Lancer Recherche" stopped from page [4]: the search's line, and its plan is refused until a search ends.
TEST_F(StopWindow, ArreterOnTheComputePageStopsASearchAndItsPlanIsRefused) {
    choose("rgBA", 2);
    choose("rgEA", 2);
    tf.scanR1();
    tf.scanR2();
    clickStopping("btRechRepFic", "btStopCalc");
    const QString refused = q(stoppedLine(StoppedWork::Search));
    EXPECT_EQ(failures().last(), refused);
    click("btBatchAll");
    EXPECT_EQ(failures().last(), refused);
    EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});
    click("btRechRepFic");
    click("btBatchAll");
    EXPECT_EQ(failures(), QStringList{});
    EXPECT_EQ(listNames(tree.path("r2")).size(), 200u);
}

// SIGINT and SIGTERM as the window catches them from its start (here without options): one during a Power Up
// stops it and goes with it, so that the next Power Up runs whole and the window stays.
TEST_F(StopWindow, ASignalStopsThePowerUpUnderWayAndNoLaterOne) {
    tf.setArguments({});
    choose("rgBA", 2);
    choose("rgEA", 2);
    EXPECT_TRUE(clickDuring(tf, control<QAbstractButton>(tf, "Button3"), [] { raise(SIGTERM); }));
    EXPECT_TRUE(failures().join('\n').contains(QStringLiteral("arrêté par l'utilisateur")))
        << failures().join('\n').toStdString();
    EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});
    QCoreApplication::processEvents();
    EXPECT_EQ(tf.requestedExit(), std::nullopt);
    click("Button3");
    EXPECT_EQ(failures(), QStringList{});
    EXPECT_EQ(listNames(tree.path("r2")).size(), 200u);
    EXPECT_EQ(tf.requestedExit(), std::nullopt);
}

// With nothing to stop, a signal ends the program as it ends the console.
TEST_F(StopWindow, ASignalWhileNothingRunsEndsWithTheStatusOfAStopBySignal) {
    tf.setArguments({});
    raise(SIGINT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tf.requestedExit().has_value(); }));
    EXPECT_EQ(tf.requestedExit(), exitStatus({}, true));
}

}  // namespace
}  // namespace fopa::test
