// The question asked when the user quits while a long operation runs: stop it and quit (as "Arrêter" would),
// let it end and quit, or stay. Tests script the answers as they do those of the other dialogs; nobody to
// see the question (no display) lets the operation end, then quits, as quitting always did.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace QuitQuestion {

enum class Answer { StopAndQuit, QuitAtEnd, Stay };

// "&Arrêter et quitter" (the default), "&Laisser finir et quitter", "A&nnuler" (Escape and the close box).
Answer ask(QWidget* parent, const QString& text);
// The answer given where nobody can be asked.
inline constexpr Answer kUnattended = Answer::QuitAtEnd;

// While a script is alive the question is not shown: each one takes the next scripted answer (the
// unattended one when none is left) and is recorded.
class [[nodiscard]] Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    void answer(Answer answer);
    QStringList asked() const;
};

// The box behind ask, built without being shown, and the button of each answer.
namespace detail {
std::unique_ptr<QMessageBox> build(QWidget* parent, const QString& text);
QAbstractButton* buttonOf(const QMessageBox& box, Answer answer);
Answer answerOf(const QMessageBox& box);
}  // namespace detail

}  // namespace QuitQuestion
