#include "app/WindowQuestions.h"

#include "app/Controls.h"
#include "app/WindowExecReport.h"
#include "widgets/Dialogs.h"

WindowQuestions::WindowQuestions(QWidget& window, fopa::UnattendedQuestions::Log log)
    : window_(window), unattendedAnswers_(std::move(log)) {}

void WindowQuestions::message(const std::string& text) {
    if (unattended_) return unattendedAnswers_.message(text);
    Dialogs::message(&window_, ui::qs(text));
}

bool WindowQuestions::confirm(const std::string& text, const std::string& caption) {
    if (unattended_) return unattendedAnswers_.confirm(text, caption);
    return Dialogs::confirm(&window_, ui::qs(text), ui::qs(caption));
}

fopa::Answer WindowQuestions::failurePrompt(const std::string& line) {
    if (unattended_) return unattendedAnswers_.failurePrompt(line);
    switch (Dialogs::errorPrompt(&window_, failurePromptText(line))) {
        case Dialogs::Answer::Yes:
            return fopa::Answer::Yes;
        case Dialogs::Answer::YesToAll:
            return fopa::Answer::YesToAll;
        case Dialogs::Answer::No:
            break;
    }
    return fopa::Answer::No;
}

std::optional<std::string> WindowQuestions::inputBox(const std::string& caption, const std::string& prompt,
                                                     const std::string& defaultText) {
    if (unattended_) return unattendedAnswers_.inputBox(caption, prompt, defaultText);
    const std::optional<QString> answer =
        Dialogs::inputBox(&window_, ui::qs(caption), ui::qs(prompt), ui::qs(defaultText));
    if (!answer) return std::nullopt;
    return ui::str(*answer);
}
