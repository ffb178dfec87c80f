// Every dialog of the window goes through here, so tests can script the answers and an unattended run
// without a display never blocks: messages go to standard error, confirmations and the failure prompt
// answer No, input boxes and file dialogs are cancelled.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QAbstractButton;
class QFileDialog;
class QWidget;
class QMessageBox;

namespace Dialogs {

enum class Answer { Yes, No, YesToAll };

// Plain message box titled with the application title, OK button.
void message(QWidget* parent, const QString& text);
// Yes / No question; true for Yes. Titled with the application title unless a caption is given.
bool confirm(QWidget* parent, const QString& text, const QString& caption = {});
// Error prompt of execution: "&Oui", "&Non", "O&ui pour tout"; Yes is the default, Escape answers No.
Answer errorPrompt(QWidget* parent, const QString& text);
// Free text; nullopt on Cancel.
std::optional<QString> inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                const QString& defaultText);
// Folder choice; nullopt on Cancel.
std::optional<QString> browseDirectory(QWidget* parent, const QString& title);
// File choices; nullopt on Cancel.
std::optional<QString> saveFileName(QWidget* parent, const QString& title, const QString& startPath,
                                    const QString& filter);
std::optional<QString> openFileName(QWidget* parent, const QString& title, const QString& startPath,
                                    const QString& filter);

// Widens the columns of Qt's own file dialog (the details view) to hold their titles in full.
void fitColumnsToTitles(QFileDialog& dialog);

// True when no dialog may be shown: no display, or forced for an unattended run.
bool unattended();
void setUnattended(bool unattended);

// Test scripting. While a script is active, dialogs are not shown: each one takes the next scripted answer
// (or the unattended answer when none is left) and is recorded.
struct Shown {
    QString kind;  // "message", "confirm", "errorPrompt", "inputBox", "browseDirectory", "saveFileName",
                   // "openFileName"
    QString text;  // the message, question or prompt
};
void beginScript();
void endScript();
// A script for the lifetime of the object: it ends however the test leaves.
class [[nodiscard]] ScriptedDialogs {
public:
    ScriptedDialogs() { beginScript(); }
    ~ScriptedDialogs() { endScript(); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
};
void scriptAnswer(Answer answer);      // confirm, errorPrompt
void scriptText(const QString& text);  // inputBox, browseDirectory, saveFileName, openFileName
void scriptCancel();                   // inputBox and the file dialogs: Cancel
QList<Shown> shown();                  // what was asked since beginScript
int pendingAnswers();

// The boxes behind confirm and errorPrompt, built without being shown, the button of each answer and the
// answer of a closed box: lets a test inspect captions, order, default and escape buttons without running a
// modal loop. The buttons come in the order Oui, Non (, Oui pour tout) on every desktop; the prompt shows
// each line of its text indented by its leading tabs, wrapped lines included.
namespace detail {
std::unique_ptr<QMessageBox> buildConfirm(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> buildConfirm(QWidget* parent, const QString& text, const QString& caption);
std::unique_ptr<QMessageBox> buildErrorPrompt(QWidget* parent, const QString& text);
QAbstractButton* buttonOf(const QMessageBox& box, Answer answer);
Answer answerOf(const QMessageBox& box);
}  // namespace detail

}  // namespace Dialogs
