#include "widgets/Dialogs.h"

#include <gtest/gtest.h>

#include "tests/widgets/QtPrinting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

using Dialogs::Answer;

// Every test here runs a script, so nothing is ever shown; the script ends even when a test fails.
class DialogsScript : public testing::Test {
protected:
    void SetUp() override { Dialogs::beginScript(); }
    void TearDown() override { Dialogs::endScript(); }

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
    Dialogs::scriptCancel();
    Dialogs::scriptAnswer(Answer::No);
    Dialogs::scriptText("/home/u/rep");
    EXPECT_EQ(Dialogs::pendingAnswers(), 6);

    // Yes/No answers and texts are two queues: a text scripted first does not feed a confirmation.
    EXPECT_TRUE(Dialogs::confirm(nullptr, "Créer ?"));
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "Erreur 1"), Answer::YesToAll);
    EXPECT_EQ(Dialogs::inputBox(nullptr, "Profil", "Nom du profil :", ""), QString("profil1"));
    EXPECT_EQ(Dialogs::browseDirectory(nullptr, "Sélectionnez le répertoire [R1] :"), std::nullopt);
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "Erreur 2"), Answer::No);
    EXPECT_EQ(Dialogs::saveFileName(nullptr, "Exporter", "/tmp", "*.fp0"), QString("/home/u/rep"));
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);

    const std::vector<std::pair<QString, QString>> expected = {
        {"confirm", "Créer ?"},          {"errorPrompt", "Erreur 1"},
        {"inputBox", "Nom du profil :"}, {"browseDirectory", "Sélectionnez le répertoire [R1] :"},
        {"errorPrompt", "Erreur 2"},     {"saveFileName", "Exporter"},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(DialogsScript, YesToAllConfirms) {
    Dialogs::scriptAnswer(Answer::YesToAll);
    EXPECT_TRUE(Dialogs::confirm(nullptr, "?"));
}

TEST_F(DialogsScript, AnEmptyScriptGivesTheUnattendedAnswers) {
    EXPECT_FALSE(Dialogs::confirm(nullptr, "q"));
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "e"), Answer::No);
    EXPECT_EQ(Dialogs::inputBox(nullptr, "c", "p", "défaut"), std::nullopt);
    EXPECT_EQ(Dialogs::browseDirectory(nullptr, "b"), std::nullopt);
    EXPECT_EQ(Dialogs::saveFileName(nullptr, "s", "", ""), std::nullopt);
    EXPECT_EQ(Dialogs::openFileName(nullptr, "o", "", ""), std::nullopt);
    Dialogs::message(nullptr, "m");
    EXPECT_EQ(shown().size(), 7u);
    EXPECT_EQ(shown().back(), std::make_pair(QString("message"), QString("m")));
}

TEST_F(DialogsScript, ANewScriptForgetsTheOldOne) {
    Dialogs::scriptAnswer(Answer::Yes);
    Dialogs::message(nullptr, "old");
    Dialogs::beginScript();
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// ---- without a script, on the offscreen platform

TEST(DialogsUnattended, TheOffscreenPlatformIsUnattended) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_TRUE(Dialogs::unattended());
}

TEST(DialogsUnattended, AMessageIsOneLineOnStandardError) {
    testing::internal::CaptureStderr();
    Dialogs::message(nullptr, "Le répertoire n'existe pas :\r\n/r1\n\rFin");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Folderpact: Le répertoire n'existe pas : /r1 Fin\n");
}

TEST(DialogsUnattended, QuestionsAnswerNoAndChoicesAreCancelled) {
    EXPECT_FALSE(Dialogs::confirm(nullptr, "q"));
    EXPECT_EQ(Dialogs::errorPrompt(nullptr, "e"), Answer::No);
    EXPECT_EQ(Dialogs::inputBox(nullptr, "c", "p", "défaut"), std::nullopt);
    EXPECT_EQ(Dialogs::browseDirectory(nullptr, "b"), std::nullopt);
    EXPECT_EQ(Dialogs::openFileName(nullptr, "o", "", ""), std::nullopt);
}

// ---- the boxes themselves

struct BoxCase {
    const char* name;
    std::unique_ptr<QMessageBox> (*build)(QWidget*, const QString&);
    QMessageBox::Icon icon;
    const char* title;
    std::vector<std::pair<QMessageBox::StandardButton, const char*>> buttons;
    friend void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }
};

const BoxCase kBoxes[] = {
    {"errorPrompt",
     Dialogs::detail::buildErrorPrompt,
     QMessageBox::Critical,
     "Erreur",
     {{QMessageBox::Yes, "&Oui"}, {QMessageBox::No, "&Non"}, {QMessageBox::YesToAll, "O&ui pour tout"}}},
    {"confirm",
     Dialogs::detail::buildConfirm,
     QMessageBox::Question,
     "Folderpact",
     {{QMessageBox::Yes, "&Oui"}, {QMessageBox::No, "&Non"}}},
};

class DialogsBox : public testing::TestWithParam<BoxCase> {};

TEST_P(DialogsBox, CaptionsIconAndTitle) {
    const BoxCase& c = GetParam();
    const auto box = c.build(nullptr, "texte");
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->windowTitle(), c.title);
    EXPECT_EQ(box->text(), "texte");
    EXPECT_EQ(box->buttons().size(), qsizetype(c.buttons.size()));
    for (const auto& [which, caption] : c.buttons) {
        ASSERT_NE(box->button(which), nullptr) << caption;
        EXPECT_EQ(box->button(which)->text(), caption);
    }
}

TEST_P(DialogsBox, YesIsTheDefaultAndEscapeOrClosingAnswersNo) {
    const BoxCase& c = GetParam();
    {
        const auto box = c.build(nullptr, "t");
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        box->show();  // the box settles its escape button when shown
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box.get(), &escape);
        EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::No));
        EXPECT_EQ(Dialogs::detail::answerOf(*box), Answer::No);
    }
    {
        const auto box = c.build(nullptr, "t");
        box->show();
        box->close();
        EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::No));
        EXPECT_EQ(Dialogs::detail::answerOf(*box), Answer::No);
    }
}

TEST_P(DialogsBox, EachButtonGivesItsAnswer) {
    const BoxCase& c = GetParam();
    for (const auto& [which, caption] : c.buttons) {
        const auto box = c.build(nullptr, "t");
        box->button(which)->click();
        const Answer expected = which == QMessageBox::Yes  ? Answer::Yes
                                : which == QMessageBox::No ? Answer::No
                                                           : Answer::YesToAll;
        EXPECT_EQ(Dialogs::detail::answerOf(*box), expected) << caption;
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, DialogsBox, testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
