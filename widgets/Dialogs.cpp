#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>
#include <deque>

namespace Dialogs {
namespace {

using TextReply = std::optional<QString>;

// A scripted reply of the text sort. Kept as a plain pair rather than an optional: g++ 12 at -O2 warns about
// copying a disengaged optional<QString> out of a container.
struct ScriptedText {
    bool cancel;
    QString text;
};

struct Script {
    bool active = false;
    std::deque<Answer> answers;
    std::deque<ScriptedText> texts;
    QList<Shown> shown;
};

Script& script() {
    static Script instance;
    return instance;
}

bool& forcedUnattended() {
    static bool forced = false;
    return forced;
}

QString title() {
    return QGuiApplication::applicationDisplayName();
}

// Dialogs are replaced by an answer without showing anything when a script runs or nobody can see them.
bool replaced() {
    return script().active || unattended();
}

void record(const QString& kind, const QString& text) {
    if (replaced()) script().shown.append({kind, text});
}

// The next scripted answer, or the unattended one (No) when the script has none left.
Answer nextAnswer() {
    Script& s = script();
    if (!s.active || s.answers.empty()) return Answer::No;
    const Answer answer = s.answers.front();
    s.answers.pop_front();
    return answer;
}

TextReply nextText() {
    Script& s = script();
    if (!s.active || s.texts.empty()) return std::nullopt;
    const ScriptedText reply = s.texts.front();
    s.texts.pop_front();
    return reply.cancel ? TextReply() : TextReply(reply.text);
}

// Standard error takes one line per message, so a log reader sees one record per message.
void printMessage(const QString& text) {
    QString line = text;
    line.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    const QByteArray bytes = (title() + QStringLiteral(": ") + line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

TextReply nonEmpty(const QString& text) {
    return text.isEmpty() ? TextReply() : TextReply(text);
}

}  // namespace

namespace detail {

std::unique_ptr<QMessageBox> buildConfirm(QWidget* parent, const QString& text) {
    return buildConfirm(parent, text, QString());
}

std::unique_ptr<QMessageBox> buildConfirm(QWidget* parent, const QString& text, const QString& caption) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, caption.isEmpty() ? title() : caption,
                                             text, QMessageBox::NoButton, parent);
    QPushButton* yes = box->addButton(QMessageBox::Yes);
    QPushButton* no = box->addButton(QMessageBox::No);
    yes->setText(QStringLiteral("&Oui"));
    no->setText(QStringLiteral("&Non"));
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    return box;
}

std::unique_ptr<QMessageBox> buildErrorPrompt(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Erreur"), text,
                                             QMessageBox::NoButton, parent);
    QPushButton* yes = box->addButton(QMessageBox::Yes);
    QPushButton* no = box->addButton(QMessageBox::No);
    QPushButton* yesToAll = box->addButton(QMessageBox::YesToAll);
    yes->setText(QStringLiteral("&Oui"));
    no->setText(QStringLiteral("&Non"));
    yesToAll->setText(QStringLiteral("O&ui pour tout"));
    box->setDefaultButton(yes);
    // The escape button also answers the close box, so closing the prompt stops like No does.
    box->setEscapeButton(no);
    return box;
}

Answer answerOf(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) return Answer::No;
    if (clicked == box.button(QMessageBox::Yes)) return Answer::Yes;
    if (clicked == box.button(QMessageBox::YesToAll)) return Answer::YesToAll;
    return Answer::No;
}

}  // namespace detail

void message(QWidget* parent, const QString& text) {
    record(QStringLiteral("message"), text);
    if (script().active) return;
    if (unattended()) {
        printMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool confirm(QWidget* parent, const QString& text, const QString& caption) {
    record(QStringLiteral("confirm"), text);
    if (replaced()) return nextAnswer() != Answer::No;
    auto box = detail::buildConfirm(parent, text, caption);
    box->exec();
    return detail::answerOf(*box) == Answer::Yes;
}

Answer errorPrompt(QWidget* parent, const QString& text) {
    record(QStringLiteral("errorPrompt"), text);
    if (replaced()) return nextAnswer();
    auto box = detail::buildErrorPrompt(parent, text);
    box->exec();
    return detail::answerOf(*box);
}

std::optional<QString> inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                const QString& defaultText) {
    record(QStringLiteral("inputBox"), prompt);
    if (replaced()) return nextText();
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? TextReply(text) : std::nullopt;
}

std::optional<QString> browseDirectory(QWidget* parent, const QString& title) {
    record(QStringLiteral("browseDirectory"), title);
    if (replaced()) return nextText();
    return nonEmpty(QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly));
}

std::optional<QString> saveFileName(QWidget* parent, const QString& title, const QString& startPath,
                                    const QString& filter) {
    record(QStringLiteral("saveFileName"), title);
    if (replaced()) return nextText();
    return nonEmpty(QFileDialog::getSaveFileName(parent, title, startPath, filter));
}

std::optional<QString> openFileName(QWidget* parent, const QString& title, const QString& startPath,
                                    const QString& filter) {
    record(QStringLiteral("openFileName"), title);
    if (replaced()) return nextText();
    return nonEmpty(QFileDialog::getOpenFileName(parent, title, startPath, filter));
}

bool unattended() {
    if (forcedUnattended()) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void setUnattended(bool unattended) {
    forcedUnattended() = unattended;
}

void beginScript() {
    script() = Script{};
    script().active = true;
}

void endScript() {
    script() = Script{};
}

void scriptAnswer(Answer answer) {
    script().answers.push_back(answer);
}
void scriptText(const QString& text) {
    script().texts.push_back({false, text});
}
void scriptCancel() {
    script().texts.push_back({true, QString()});
}
QList<Shown> shown() {
    return script().shown;
}
int pendingAnswers() {
    return int(script().answers.size() + script().texts.size());
}

}  // namespace Dialogs
