/*
 * Puts a three-way question to the user and returns the choice as an Answer. ask() takes it from
 * the first source that applies: a live Script, the fixed answer when unattended, or a modal box.
 * For the box, build() tags each button with its answer and answerOf() reads the tag back, so
 * captions can change freely. Script objects hold nothing themselves and work on one state shared
 * by the whole process.
 */
#include "app/QuitQuestion.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

#include "widgets/Dialogs.h"

namespace QuitQuestion {
namespace {

const char* const kAnswerProperty = "fopaQuitAnswer";

// `active` tells a script that has run out of answers from no script at all; the first still keeps
// the box from being shown.
struct Scripted {
    bool active = false;
    std::deque<Answer> answers;
    QStringList asked;
};

Scripted& scripted() {
    static Scripted instance;
    return instance;
}

}  // namespace

namespace detail {

std::unique_ptr<QMessageBox> build(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                                             text, QMessageBox::NoButton, parent);
    // Added in this order on every desktop: the standard roles would be reordered by some.
    const auto add = [&box](const QString& caption, Answer answer) {
        QPushButton* button = box->addButton(caption, QMessageBox::ActionRole);
        button->setProperty(kAnswerProperty, int(answer));
        return button;
    };
    QPushButton* stop = add(QStringLiteral("&Arrêter et quitter"), Answer::StopAndQuit);
    add(QStringLiteral("&Laisser finir et quitter"), Answer::QuitAtEnd);
    QPushButton* stay = add(QStringLiteral("A&nnuler"), Answer::Stay);
    box->setDefaultButton(stop);
    // The escape button also answers the close box: a question closed changes nothing.
    box->setEscapeButton(stay);
    return box;
}

QAbstractButton* buttonOf(const QMessageBox& box, Answer answer) {
    for (QAbstractButton* button : box.buttons())
        if (button->property(kAnswerProperty) == QVariant(int(answer))) return button;
    return nullptr;
}

Answer answerOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    // No button clicked, or one without a tag, counts as Stay, so an unclear outcome never quits.
    if (!clicked || !clicked->property(kAnswerProperty).isValid()) return Answer::Stay;
    return Answer(clicked->property(kAnswerProperty).toInt());
}

}  // namespace detail

Answer ask(QWidget* parent, const QString& text) {
    Scripted& script = scripted();
    // Tested before unattended(), so scripted answers also apply where there is no display. The
    // text is recorded even when no answer is left.
    if (script.active) {
        script.asked.append(text);
        if (script.answers.empty()) return kUnattended;
        const Answer answer = script.answers.front();
        script.answers.pop_front();
        return answer;
    }
    if (Dialogs::unattended()) return kUnattended;
    const std::unique_ptr<QMessageBox> box = detail::build(parent, text);
    box->exec();
    return detail::answerOf(*box);
}

// Resets the shared state, as the destructor does: scripts must not overlap, or the second would
// erase the first one's answers and record.
Script::Script() {
    scripted() = Scripted{};
    scripted().active = true;
}

Script::~Script() {
    scripted() = Scripted{};
}

void Script::answer(Answer answer) {
    scripted().answers.push_back(answer);
}

QStringList Script::asked() const {
    return scripted().asked;
}

}  // namespace QuitQuestion
