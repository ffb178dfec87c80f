/*
 * Checks the Dialogs functions in three settings: under a script, without one on the offscreen
 * platform, and on the message boxes themselves. The scripted tests queue their answers first,
 * call the dialogs, then compare both the returned values and the log of what would have been
 * shown. The box tests skip that layer: they take the builders from Dialogs::detail, run once for
 * each row of kBoxes, and drive the real widgets with key events, clicks and close. Tests that
 * replace the application's style put it back, because all tests share one QApplication.
 */
#include "widgets/Dialogs.h"

#include <gtest/gtest.h>

#include "tests/widgets/QtPrinting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextDocument>
#include <limits>

namespace {

using Dialogs::Answer;

// Every test here runs a script, so nothing is ever shown; the script ends even when a test fails.
class DialogsScript : public testing::Test {
protected:
    void SetUp() override { Dialogs::beginScript(); }
    void TearDown() override { Dialogs::endScript(); }

    // Turns the log into standard pairs, so that a whole sequence of dialogs can be compared with
    // a literal in one check.
    static std::vector<std::pair<QString, QString>> shown() {
        std::vector<std::pair<QString, QString>> result;
        for (const Dialogs::Shown& s : Dialogs::shown())
            result.emplace_back(s.kind, s.text);
        return result;
    }
};

TEST_F(DialogsScript, AnswersAreTakenInOrderByTheirSort) {
    Dialogs::scriptAnswer(Answer::Yes);
    Dialogs::scriptText("profil1");
    Dialogs::scriptAnswer(Answer::YesToAll);
    // A cancel takes its place among the texts: that queue now holds "profil1", the cancel and
    // later "/home/u/rep", while the other holds Yes, YesToAll and No.
    Dialogs::scriptCancel();
    Dialogs::scriptAnswer(Answer::No);
    Dialogs::scriptText("/home/u/rep");
    // Three answers and three texts, the cancel counted among the texts.
    EXPECT_EQ(Dialogs::pendingAnswers(), 6);

    // Yes/No answers and texts are two queues: a text scripted first does not feed a confirmation.
    EXPECT_TRUE(Dialogs::confirm(nullptr, "Créer ?"));
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "Erreur 1"), Answer::YesToAll);
    EXPECT_EQ(Dialogs::inputBox(nullptr, "Profil", "Nom du profil :", ""), QString("profil1"));
    // The second entry of the text queue is the cancel, which comes back as no value rather than
    // as an empty string.
    EXPECT_EQ(Dialogs::browseDirectory(nullptr, "Sélectionnez le répertoire [R1] :"), std::nullopt);
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "Erreur 2"), Answer::No);
    EXPECT_EQ(Dialogs::saveFileName(nullptr, "Exporter", "/tmp", "*.fp0"), QString("/home/u/rep"));
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);

    // The log keeps the order of the calls across both queues. For inputBox it holds the prompt
    // and not the caption "Profil"; for saveFileName it holds the caption.
    const std::vector<std::pair<QString, QString>> expected = {
        {"confirm", "Créer ?"},          {"errorPrompt", "Erreur 1"},
        {"inputBox", "Nom du profil :"}, {"browseDirectory", "Sélectionnez le répertoire [R1] :"},
        {"errorPrompt", "Erreur 2"},     {"saveFileName", "Exporter"},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(DialogsScript, YesToAllConfirms) {
    Dialogs::scriptAnswer(Answer::YesToAll);
    // confirm returns a bool, so a YesToAll in the queue has to count as a yes there.
    EXPECT_TRUE(Dialogs::confirm(nullptr, "?"));
}

TEST_F(DialogsScript, AnEmptyScriptGivesTheUnattendedAnswers) {
    EXPECT_FALSE(Dialogs::confirm(nullptr, "q"));
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "e"), Answer::No);
    // The initial text "défaut" is not taken as the answer: an unanswered box counts as cancelled.
    EXPECT_EQ(Dialogs::inputBox(nullptr, "c", "p", "défaut"), std::nullopt);
    EXPECT_EQ(Dialogs::browseDirectory(nullptr, "b"), std::nullopt);
    EXPECT_EQ(Dialogs::saveFileName(nullptr, "s", "", ""), std::nullopt);
    EXPECT_EQ(Dialogs::openFileName(nullptr, "o", "", ""), std::nullopt);
    Dialogs::message(nullptr, "m");
    // Six questions and one message: a message is logged as well, though it uses up no answer.
    EXPECT_EQ(shown().size(), 7u);
    EXPECT_EQ(shown().back(), std::make_pair(QString("message"), QString("m")));
}

TEST_F(DialogsScript, ANewScriptForgetsTheOldOne) {
    Dialogs::scriptAnswer(Answer::Yes);
    Dialogs::message(nullptr, "old");
    // Starts over on top of the script from SetUp, with no endScript between; both the queued
    // answer and the logged message must go.
    Dialogs::beginScript();
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// ---- without a script, on the offscreen platform

TEST(DialogsUnattended, TheOffscreenPlatformIsUnattended) {
    // The tests of this group hold for this platform only, so the check is fatal: on another one
    // the next line would prove nothing.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_TRUE(Dialogs::unattended());
}

TEST(DialogsUnattended, AMessageIsOneLineOnStandardError) {
    testing::internal::CaptureStderr();
    Dialogs::message(nullptr, "Le répertoire n'existe pas :\r\n/r1\n\rFin");
    // Each run of line breaks, "\r\n" as well as "\n\r", becomes a single space, so one message
    // stays one line with a single newline at its end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Folderpact: Le répertoire n'existe pas : /r1 Fin\n");
}

TEST(DialogsUnattended, QuestionsAnswerNoAndChoicesAreCancelled) {
    // This test has no fixture, so no script is active and the answers come from the unattended
    // mode itself.
    EXPECT_FALSE(Dialogs::confirm(nullptr, "q"));
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "e"), Answer::No);
    EXPECT_EQ(Dialogs::inputBox(nullptr, "c", "p", "défaut"), std::nullopt);
    EXPECT_EQ(Dialogs::browseDirectory(nullptr, "b"), std::nullopt);
    EXPECT_EQ(Dialogs::openFileName(nullptr, "o", "", ""), std::nullopt);
}

// ---- the boxes themselves

using Dialogs::detail::buttonOf;

// One row of the table below: how to build a box and what it must look like. The list of buttons
// serves both as the expected captions and as the expected order from left to right.
struct BoxCase {
    const char* name;
    std::unique_ptr<QMessageBox> (*build)(QWidget*, const QString&);
    QMessageBox::Icon icon;
    const char* title;
    std::vector<std::pair<Answer, const char*>> buttons;  // in the order they are shown
    // Lets GoogleTest print the row's name in place of the raw bytes of the struct.
    friend void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }
};

const BoxCase kBoxes[] = {
    {"errorPrompt",
     Dialogs::detail::buildErrorPrompt,
     QMessageBox::Critical,
     "Erreur",
     {{Answer::Yes, "&Oui"}, {Answer::No, "&Non"}, {Answer::YesToAll, "O&ui pour tout"}}},
    {"confirm",
     Dialogs::detail::buildConfirm,
     QMessageBox::Question,
     "Folderpact",
     {{Answer::Yes, "&Oui"}, {Answer::No, "&Non"}}},
};

// What the box's label shows, as plain text.
QString shownText(const QMessageBox& box) {
    // In a rich text box, text() returns the markup, so it is rendered through a document to get
    // the words the user reads.
    if (box.textFormat() != Qt::RichText) return box.text();
    QTextDocument document;
    document.setHtml(box.text());
    return document.toPlainText();
}

class DialogsBox : public testing::TestWithParam<BoxCase> {};

TEST_P(DialogsBox, CaptionsIconAndTitle) {
    const BoxCase& c = GetParam();
    const auto box = c.build(nullptr, "texte");
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->windowTitle(), c.title);
    EXPECT_EQ(shownText(*box), "texte");
    // The loop below would only notice a missing button; the count also catches an extra one.
    EXPECT_EQ(box->buttons().size(), qsizetype(c.buttons.size()));
    for (const auto& [answer, caption] : c.buttons) {
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(buttonOf(*box, answer), nullptr) << caption;
        EXPECT_EQ(buttonOf(*box, answer)->text(), caption);
    }
}

TEST_P(DialogsBox, YesIsTheDefaultAndEscapeOrClosingAnswersNo) {
    const BoxCase& c = GetParam();
    {
        const auto box = c.build(nullptr, "t");
        EXPECT_EQ(box->defaultButton(), buttonOf(*box, Answer::Yes));
        box->show();  // the box settles its escape button when shown
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box.get(), &escape);
        // The escape key must act as a click on No, not merely close the box and leave no clicked
        // button.
        EXPECT_EQ(box->clickedButton(), buttonOf(*box, Answer::No));
        EXPECT_EQ(Dialogs::detail::answerOf(*box), Answer::No);
    }
    {
        // A new box, since the first one has already been answered.
        const auto box = c.build(nullptr, "t");
        box->show();
        box->close();
        EXPECT_EQ(box->clickedButton(), buttonOf(*box, Answer::No));
        EXPECT_EQ(Dialogs::detail::answerOf(*box), Answer::No);
    }
}

TEST_P(DialogsBox, EachButtonGivesItsAnswerAndClosesTheBox) {
    const BoxCase& c = GetParam();
    for (const auto& [answer, caption] : c.buttons) {
        // A click closes the box, so every button gets a box of its own.
        const auto box = c.build(nullptr, "t");
        box->show();
        buttonOf(*box, answer)->click();
        EXPECT_EQ(Dialogs::detail::answerOf(*box), answer) << caption;
        EXPECT_FALSE(box->isVisible()) << caption;
    }
}

// Every desktop's button layout reorders standard buttons by their roles; ours keep the documented order.
class ButtonLayoutStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style. A fixed base keeps everything but the button
    // layout the same on any desktop.
    explicit ButtonLayoutStyle(int layout)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), layout_(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // This is the hint QDialogButtonBox asks for to order its buttons; the rest go on to the
        // base style.
        if (hint == SH_DialogButtonLayout) return layout_;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    int layout_;
};

TEST_P(DialogsBox, ButtonsComeInTheDocumentedOrderOnEveryDesktop) {
    const BoxCase& c = GetParam();
    // setStyle changes the whole application and deletes the style it replaces, so the name is
    // kept, not the pointer, to create the style again at the end.
    const QString previous = QApplication::style()->name();
    for (const QDialogButtonBox::ButtonLayout layout :
         {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout, QDialogButtonBox::KdeLayout,
          QDialogButtonBox::GnomeLayout, QDialogButtonBox::AndroidLayout}) {
        SCOPED_TRACE(int(layout));
        QApplication::setStyle(new ButtonLayoutStyle(layout));
        const auto box = c.build(nullptr, "t");
        box->show();
        // Starts below any position, so the first button passes. After that each must lie to the
        // right of the one before: 10, 90, 170 passes, while 10, 170, 90 fails at the third.
        int x = std::numeric_limits<int>::min();
        for (const auto& [answer, caption] : c.buttons) {
            const QAbstractButton* button = buttonOf(*box, answer);
            // The button's own position is relative to its parent, so it is mapped to the box to
            // give all of them one origin.
            const int at = button->mapTo(box.get(), QPoint()).x();
            EXPECT_GT(at, x) << caption;
            x = at;
        }
    }
    QApplication::setStyle(QStyleFactory::create(previous));
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, DialogsBox, testing::ValuesIn(kBoxes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The failure prompt's lines as written: the tab-led lines indented, wrapped or not, the others at the edge.
TEST(ErrorPrompt, ShowsEachLineIndentedByItsTabs) {
    // The 300 letters make a line too long for a box, which must still come out as one block.
    const QString line =
        QStringLiteral("Permission non accordée -> Suppression \"/r/") + QString(300, 'a') + '"';
    // The tags in this text are plain characters for the user to read: they must appear as written
    // and not turn "ici" bold.
    const QString text =
        QStringLiteral("Une erreur est survenue :\r\n") + line +
        "\r\n\r\n\tVoulez-vous continuer ?\r\n\t- Oui : vous continuez <b>ici</b>.\r\n\t\tdeux";
    const auto box = Dialogs::detail::buildErrorPrompt(nullptr, text);
    QTextDocument document;
    document.setHtml(box->text());
    // Six lines give six blocks. The blank line is expected as a block holding a no-break space,
    // and the tabs are gone from the text, leaving only the indent.
    const struct {
        QString text;
        bool indented;
    } expected[] = {
        {"Une erreur est survenue :", false},
        {line, false},
        {"\u00a0", false},
        {"Voulez-vous continuer ?", true},
        {"- Oui : vous continuez <b>ici</b>.", true},
        {"deux", true},
    };
    // Fatal, so that the walk below cannot run past the last block.
    ASSERT_EQ(document.blockCount(), int(std::size(expected)));
    QTextBlock block = document.begin();
    qreal oneTab = 0;
    for (const auto& e : expected) {
        EXPECT_EQ(block.text(), e.text);
        // The indent may be set as a margin or as an indent level; the sum is above zero in either
        // case.
        const qreal margin = block.blockFormat().leftMargin() + block.blockFormat().indent();
        EXPECT_EQ(margin > 0, e.indented) << block.text().toStdString();
        if (block.text() == "deux") {
            // The line with two tabs comes last, so oneTab already holds the margin of a line with
            // one tab.
            EXPECT_GT(margin, oneTab);  // two tabs, twice the indent
        } else if (e.indented) {
            oneTab = margin;
        }
        block = block.next();
    }
}

}  // namespace
