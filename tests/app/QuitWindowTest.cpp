// Quitting while an execution runs: "Quitter", Ctrl+Q and the close box ask once whether to stop it, let it
// end or stay; either way out, the program ends once the run has, after the run's logs are saved.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/QuitQuestion.h"
#include "engine/Outcome.h"
#include "engine/Scripts.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TempTree.h"
#include "tests/widgets/QtPrinting.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

using QuitAnswer = QuitQuestion::Answer;

constexpr int kFiles = 50;

const QString kQuestion = QStringLiteral(
    "Une exécution est en cours. Arrêter l'exécution et quitter ?\n\n"
    "L'opération en cours se termine entière dans tous les cas.");

// The lines of a log file as exportLog writes them.
QStringList logLines(const std::string& file) {
    QStringList lines = QString::fromStdString(readFile(file)).split(QString::fromLatin1(kLogLineEnd));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class QuitWindow : public testing::Test {
protected:
    // Declared first: the script outlives everything the test makes.
    Dialogs::ScriptedDialogs dialogs;

    void SetUp() override {
        for (int i = 0; i < kFiles; ++i)
            tree.file("r1/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
        tree.dir("r2");
        setText("edDossier1", tree.path("r1"));
        setText("edDossier2", tree.path("r2"));
        setText("edLogOk", okLog);
        setText("edLogBAD", badLog);
        control<RadioGroup>(tf, "rgEA")->setItemIndex(2);  // copy F1 into R2
        tf.scanR1();
        tf.scanR2();
        control<QAbstractButton>(tf, "btRechRepFic")->click();
    }
    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }
    QStringList lines(const char* memo) { return control<LineView>(tf, memo)->lines(); }

    // "Tout Executer" in the event loop; `quit` runs at the first pass of the loop inside the run. Returns
    // the loop's status: 0 when the window ended it. A window meant to stay open has the loop ended after
    // the run, by the test.
    int runQuitting(const std::function<void()>& quit, bool staying) {
        QTimer::singleShot(0, &tf, [&] {
            EXPECT_TRUE(clickDuring(tf, control<QAbstractButton>(tf, "btBatchAll"), quit));
            if (staying) QTimer::singleShot(0, &tf, [] { QCoreApplication::exit(2); });
        });
        QTimer guard;  // the loop must not hang when the window loses the quit
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        return QCoreApplication::exec();
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    const std::string okLog = tree.path("ok.log");
    const std::string badLog = tree.path("bad.log");
    TF tf;
};

enum class Trigger { QuitButton, CtrlQ, CloseBox };

void pull(TF& tf, Trigger trigger) {
    switch (trigger) {
        case Trigger::QuitButton:
            control<QToolButton>(tf, "tb8")->click();
            break;
        case Trigger::CtrlQ:
            for (QShortcut* shortcut : tf.findChildren<QShortcut*>())
                if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_Q)) emit shortcut->activated();
            break;
        case Trigger::CloseBox:
            tf.close();
            break;
    }
}

TEST_F(QuitWindow, EachAnswerDoesWhatItSaysAndLeavingSavesTheRunsLogs) {
    const struct {
        const char* name;
        Trigger trigger;
        std::vector<QuitAnswer> answers;
        int asked;  // the trigger comes twice: once the user chose to leave, nothing more is asked
        bool stopped;
        bool left;
    } cases[] = {
        {"Quitter, stop", Trigger::QuitButton, {QuitAnswer::StopAndQuit}, 1, true, true},
        {"Ctrl+Q, let it end", Trigger::CtrlQ, {QuitAnswer::QuitAtEnd}, 1, false, true},
        {"close box, stop", Trigger::CloseBox, {QuitAnswer::StopAndQuit}, 1, true, true},
        {"Quitter, stay", Trigger::QuitButton, {QuitAnswer::Stay, QuitAnswer::Stay}, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree r2;
        setText("edDossier2", r2.root());
        tf.scanR2();
        control<QAbstractButton>(tf, "btRechRepFic")->click();
        tf.show();
        QuitQuestion::Script script;
        for (const QuitAnswer answer : c.answers)
            script.answer(answer);
        bool visibleWhileRunning = false;
        const int status = runQuitting(
            [&] {
                pull(tf, c.trigger);
                pull(tf, c.trigger);
                visibleWhileRunning = tf.isVisible();
            },
            !c.left);
        EXPECT_EQ(script.asked(), QStringList(c.asked, kQuestion));
        EXPECT_TRUE(visibleWhileRunning);
        EXPECT_EQ(status, c.left ? 0 : 2);
        // Ending, the program closes its window; staying, nothing waits to end it.
        EXPECT_EQ(tf.isVisible(), !c.left);
        EXPECT_FALSE(tf.leaving());

        const QStringList done = lines("memoResOK");
        if (c.stopped) {
            // As "Arrêter": the operations under way end whole, the rest is not attempted.
            EXPECT_LT(done.size(), kFiles);
            EXPECT_EQ(lines("memoResBAD"),
                      QStringList{QString::fromStdString(stoppedLine(StoppedWork::Execution))});
        } else {
            EXPECT_EQ(done.size(), kFiles);
            EXPECT_EQ(lines("memoResBAD"), QStringList{});
        }
        EXPECT_EQ(listNames(r2.root()).size(), std::size_t(done.size()));
        for (const std::string& name : listNames(r2.root()))
            EXPECT_EQ(readFile(r2.path(name)), std::string(1000, 'x')) << name;
        // Leaving, the run's logs are on disk; staying, nothing is written until the user asks.
        EXPECT_EQ(exists(okLog), c.left);
        EXPECT_EQ(exists(badLog), c.left);
        if (c.left) {
            EXPECT_EQ(logLines(okLog), done);
            EXPECT_EQ(logLines(badLog), lines("memoResBAD"));
        }
        EXPECT_TRUE(Dialogs::shown().isEmpty());
        std::remove(okLog.c_str());
        std::remove(badLog.c_str());
    }
}

// A run the command line started is stopped as any other; it saves the logs its options name, those only, and
// the program ends with the run's status.
TEST_F(QuitWindow, ACommandLineRunStoppedByAQuitSavesItsOwnLogs) {
    TempTree r2;
    const std::string ok = tree.path("cli-ok.log");
    QuitQuestion::Script script;
    script.answer(QuitAnswer::StopAndQuit);
    FaultyFileOps quitting;
    quitting.during(FaultyFileOps::Op::StageCopy, 2, 1, [this] { control<QToolButton>(tf, "tb8")->click(); });
    tf.setFileOps(quitting);
    tf.setArguments({"-r1", tree.path("r1"), "-r2", r2.root(), "-c", "-x", "-logok", ok});
    tf.show();
    QCoreApplication::processEvents();  // the run starts with the event loop
    ASSERT_EQ(tf.requestedExit(), 0);
    EXPECT_EQ(script.asked(), QStringList{kQuestion});
    const QStringList done = lines("memoResOK");
    EXPECT_EQ(done.size(), 2);  // the copy under way ended, no other started
    EXPECT_EQ(logLines(ok), done);
    EXPECT_EQ(lines("memoResBAD"), QStringList{QString::fromStdString(stoppedLine(StoppedWork::Execution))});
    // No -logbad: the file page [6] names for the failures is not written.
    EXPECT_FALSE(exists(badLog));
}

TEST(QuitQuestionBox, StopIsTheDefaultAndEscapeStays) {
    const auto box = QuitQuestion::detail::build(nullptr, kQuestion);
    QStringList captions;
    for (QAbstractButton* button : box->buttons())
        captions.append(button->text());
    EXPECT_EQ(captions, (QStringList{"&Arrêter et quitter", "&Laisser finir et quitter", "A&nnuler"}));
    EXPECT_EQ(box->defaultButton(), QuitQuestion::detail::buttonOf(*box, QuitAnswer::StopAndQuit));
    EXPECT_EQ(box->escapeButton(), QuitQuestion::detail::buttonOf(*box, QuitAnswer::Stay));
    EXPECT_EQ(QuitQuestion::detail::answerOf(*box), QuitAnswer::Stay);  // closed without an answer
    EXPECT_EQ(box->text(), kQuestion);
}

}  // namespace
}  // namespace fopa::test
