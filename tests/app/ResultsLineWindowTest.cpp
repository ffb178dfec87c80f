// Page [6]'s progress line and caption: what a run shows while it goes, while a failure prompt is up and once
// it has ended, an undo's own count, a line that fits beside the buttons whatever its figures, and an undo
// with nothing to undo that leaves the results as they were.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/WindowExecReport.h"
#include "engine/Catalogue.h"
#include "engine/Outcome.h"
#include "engine/Session.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/QuietPorts.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TempTree.h"
#include "tests/widgets/QtPrinting.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

constexpr int kFiles = 40;

class ResultsLine : public testing::Test {
protected:
    Dialogs::ScriptedDialogs dialogs;  // declared first: it outlives the window

    void SetUp() override {
        for (int i = 0; i < kFiles; ++i)
            tree.file("r1/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
        tree.dir("r2");
        control<QLineEdit>(tf, "edDossier1")->setText(QString::fromStdString(tree.path("r1")));
        control<QLineEdit>(tf, "edDossier2")->setText(QString::fromStdString(tree.path("r2")));
        control<RadioGroup>(tf, "rgEA")->setItemIndex(2);  // copy F1 into R2
        tf.session().setJournalDirectory(tree.path("journal"));
        tf.scanR1();
        tf.scanR2();
        click("btRechRepFic");
    }
    void click(const char* button) { control<QAbstractButton>(tf, button)->click(); }
    QStringList lines(const char* memo) { return control<LineView>(tf, memo)->lines(); }
    // The label's lines as one line, as the engine wrote it.
    QString figures() { return textOf(control(tf, "lbProgress")).replace('\n', QStringLiteral(" - ")); }
    QString caption() { return textOf(control(tf, "lbActionEnCours")); }
    void clickWith(const char* button, const std::function<void()>& during) {
        ASSERT_TRUE(clickDuring(tf, control<QAbstractButton>(tf, button), during)) << button;
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(ResultsLine, AStoppedRunSaysSoAndLeavesNoTimeToWaitFor) {
    clickWith("btBatchAll", [&] { click("btStop"); });
    const QString done = QString::number(lines("memoResOK").size());
    EXPECT_TRUE(figures().startsWith("Actions : " + done + " / " + QString::number(kFiles) + " - Données : "))
        << figures().toStdString();
    EXPECT_TRUE(figures().endsWith(" - Exécution arrêtée par l'utilisateur")) << figures().toStdString();
    EXPECT_FALSE(figures().contains("Temps restant")) << figures().toStdString();
    EXPECT_FALSE(figures().contains("/s")) << figures().toStdString();
}

// An undo counts its own reversals from the start, not the figures of the run it undoes; with nothing left to
// undo the results stay as they were, to be exported still.
TEST_F(ResultsLine, AnUndoCountsItsReversalsAndNothingToUndoKeepsTheResults) {
    click("btBatchAll");
    ASSERT_EQ(lines("memoResOK").size(), kFiles);
    const QString total = QString::number(kFiles);
    QString during;
    clickWith("btUndo", [&] { during = figures(); });
    EXPECT_TRUE(during.startsWith("Actions annulées : ") && during.endsWith(" / " + total))
        << during.toStdString();
    EXPECT_EQ(figures(), "Actions annulées : " + total + " / " + total + " - Annulation terminée");
    EXPECT_EQ(listNames(tree.path("r2")), std::vector<std::string>{});

    const QStringList successes = lines("memoResOK");
    const QStringList failures = lines("memoResBAD");
    ASSERT_EQ(successes.size(), kFiles);
    const QString line = figures();
    click("btUndo");
    EXPECT_EQ(caption(), QString::fromUtf8(kNothingToUndoCaption));
    EXPECT_EQ(lines("memoResOK"), successes);
    EXPECT_EQ(lines("memoResBAD"), failures);
    EXPECT_EQ(figures(), line);
}

// Beside the buttons at 800 x 512: the line of an ordinary run holds whole on the label's lines, and one of
// figures no run reaches is cut short rather than cut off.
TEST_F(ResultsLine, TheProgressLineFitsBesideTheButtonsWhateverItsFigures) {
    using namespace std::chrono_literals;
    constexpr std::int64_t kTiB = std::int64_t(1) << 40;
    const struct {
        std::string text;
        bool whole;
    } cases[] = {
        {progressText({12, 40, 5 << 20, 20 << 20, 2s}), true},
        {progressText({9'999'999, 12'345'678, 1000 * kTiB - 1, 1023 * kTiB, 36'000s}), true},
        {progressText({9'999'999, 12'345'678, 1000 * kTiB, 1023 * kTiB, 0s}) +
             " - Exécution arrêtée après une erreur avec 99999 échecs",
         true},
        {"Actions annulées : 12345678 / 12345678 - Annulation arrêtée par l'utilisateur avec 99999 échecs",
         true},
        {progressText({INT64_MAX, INT64_MAX, 1, INT64_MAX, 1s}), false},
    };
    tf.resize(800, 512);
    tf.show();
    WindowExecReport report(tf);
    const auto* label = control<QLabel>(tf, "lbProgress");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        report.setProgressText(c.text);
        EXPECT_LE(label->sizeHint().width(), label->width());
        EXPECT_LE(label->sizeHint().height(), label->height());
        EXPECT_EQ(figures() == QString::fromStdString(c.text), c.whole) << figures().toStdString();
        EXPECT_EQ(label->toolTip().isEmpty(), c.whole);
    }
}

// ---- the failure prompt, through the engine's ports: what the page shows at the moment it asks

// The caption and the progress line as the page shows them, and the lines written.
struct ShownReport : ExecReport {
    std::string caption;
    std::string figures;
    int lines = 0;

    void setCurrentAction(const std::string& text) override { caption = text; }
    void addSuccess(const std::string&) override { ++lines; }
    bool addFailure(const std::string&) override {
        ++lines;
        return true;
    }
    void setProgressText(const std::string& text) override { figures = text; }
};

// Answers No, noting what the page showed when asked.
struct PromptWatch : Questions {
    explicit PromptWatch(const ShownReport& shown) : shown_(shown) {}
    void message(const std::string&) override {}
    bool confirm(const std::string&, const std::string&) override { return false; }
    Answer failurePrompt(const std::string& line) override {
        failed = line;
        caption = shown_.caption;
        figures = shown_.figures;
        linesThen = shown_.lines;
        return Answer::No;
    }
    std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }

    std::string failed, caption, figures;
    int linesThen = 0;

private:
    const ShownReport& shown_;
};

// Copies run side by side and one fails: while its prompt is up, the caption names it, not an entry started
// after it, and the line counts every entry reported so far.
TEST(ResultsLinePrompt, WhileThePromptIsUpThePageShowsTheFailedEntryAndWhatIsDone) {
    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    for (int i = 0; i < kFiles; ++i)
        tree.file("r1/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
    tree.dir("r2");
    CatalogueControls controls;
    ShownReport report;
    PromptWatch questions(report);
    QuietPlan plan;
    RecordingProgress progress;
    NoActionPages pages;
    Screen screen;
    NoPump pump;
    Session session({controls, questions, plan, progress, report, pages, screen, pump},
                    tree.path("fopa.ini"));
    session.setJournalDirectory(tree.path("journal"));
    controls.setText("edDossier1", tree.path("r1"));
    controls.setText("edDossier2", tree.path("r2"));
    controls.setItemIndex("rgEA", 2);
    ASSERT_TRUE(controls.checked("cbStopRun"));
    ASSERT_TRUE(session.searchBoth());
    // A source gone since the search: its copy fails.
    const std::string gone = tree.path("r1/f25.txt");
    ASSERT_EQ(std::remove(gone.c_str()), 0);
    session.executeAll();

    ASSERT_NE(questions.failed.find(gone), std::string::npos) << questions.failed;
    EXPECT_EQ(questions.caption, "En échec : " + questions.failed);
    EXPECT_TRUE(questions.figures.starts_with("Actions : " + std::to_string(questions.linesThen) + " / " +
                                              std::to_string(kFiles) + " - "))
        << questions.figures << " after " << questions.linesThen << " lines";
    EXPECT_GT(questions.linesThen, 1);
    EXPECT_NE(report.figures.find(" - Exécution arrêtée après une erreur avec "), std::string::npos)
        << report.figures;
}

}  // namespace
}  // namespace fopa::test
