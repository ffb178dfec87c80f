#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>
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

// The file dialogs as Qt's static functions make them (the desktop's own dialog where there is one), with
// columns wide enough for their French titles.
TextReply runFileDialog(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
                        QFileDialog::AcceptMode accept, const QString& startPath, const QString& filter) {
    QFileDialog dialog(parent, title, startPath, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
    fitColumnsToTitles(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return nonEmpty(dialog.selectedFiles().value(0));
}

}  // namespace

namespace detail {

namespace {

const char* const kAnswerProperty = "fopaAnswer";

// Action buttons keep the order in which they are added under every platform's button layout (the standard
// Yes and No would be reordered: No before Yes on some desktops, Yes to all beside Yes on others).
QPushButton* addAnswer(QMessageBox& box, const QString& caption, Answer answer) {
    QPushButton* button = box.addButton(caption, QMessageBox::ActionRole);
    button->setProperty(kAnswerProperty, int(answer));
    return button;
}

// Each line becomes a paragraph indented by its leading tabs, so a long line that wraps stays indented.
QString indentedParagraphs(const QString& text) {
    QString html;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n\\r|\\n|\\r")));
    for (const QString& line : lines) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == QLatin1Char('\t'))
            ++tabs;
        const QString shown = line.mid(tabs).toHtmlEscaped();
        html += QStringLiteral("<p style=\"margin:0; margin-left:%1em; white-space:pre-wrap\">%2</p>")
                    .arg(3 * tabs)
                    .arg(shown.isEmpty() ? QStringLiteral("&nbsp;") : shown);
    }
    return html;
}

}  // namespace

std::unique_ptr<QMessageBox> buildConfirm(QWidget* parent, const QString& text) {
    return buildConfirm(parent, text, QString());
}

std::unique_ptr<QMessageBox> buildConfirm(QWidget* parent, const QString& text, const QString& caption) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, caption.isEmpty() ? title() : caption,
                                             text, QMessageBox::NoButton, parent);
    QPushButton* yes = addAnswer(*box, QStringLiteral("&Oui"), Answer::Yes);
    QPushButton* no = addAnswer(*box, QStringLiteral("&Non"), Answer::No);
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    return box;
}

std::unique_ptr<QMessageBox> buildErrorPrompt(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Erreur"), QString(),
                                             QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::RichText);
    box->setText(indentedParagraphs(text));
    QPushButton* yes = addAnswer(*box, QStringLiteral("&Oui"), Answer::Yes);
    QPushButton* no = addAnswer(*box, QStringLiteral("&Non"), Answer::No);
    addAnswer(*box, QStringLiteral("O&ui pour tout"), Answer::YesToAll);
    box->setDefaultButton(yes);
    // The escape button also answers the close box, so closing the prompt stops like No does.
    box->setEscapeButton(no);
    return box;
}

QAbstractButton* buttonOf(const QMessageBox& box, Answer answer) {
    for (QAbstractButton* button : box.buttons())
        if (button->property(kAnswerProperty) == QVariant(int(answer))) return button;
    return nullptr;
}

Answer answerOf(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked || !clicked->property(kAnswerProperty).isValid()) return Answer::No;
    return Answer(clicked->property(kAnswerProperty).toInt());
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
    return runFileDialog(parent, title, QFileDialog::Directory, QFileDialog::AcceptOpen, QString(),
                         QString());
}

std::optional<QString> saveFileName(QWidget* parent, const QString& title, const QString& startPath,
                                    const QString& filter) {
    record(QStringLiteral("saveFileName"), title);
    if (replaced()) return nextText();
    return runFileDialog(parent, title, QFileDialog::AnyFile, QFileDialog::AcceptSave, startPath, filter);
}

std::optional<QString> openFileName(QWidget* parent, const QString& title, const QString& startPath,
                                    const QString& filter) {
    record(QStringLiteral("openFileName"), title);
    if (replaced()) return nextText();
    return runFileDialog(parent, title, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, startPath,
                         filter);
}

void fitColumnsToTitles(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details || !details->model()) return;  // the desktop's own dialog lays out its own columns
    QHeaderView* header = details->header();
    // Room for the sort arrow and the header's margins beside the title.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                       header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 8;
    for (int section = 0; section < header->count(); ++section) {
        const QString title = details->model()->headerData(section, Qt::Horizontal).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + margin;
        if (header->sectionSize(section) < needed) header->resizeSection(section, needed);
    }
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
