/*
 * Puts the engine's questions to the user through Dialogs, converting the texts to Qt strings on
 * the way in and the replies to the engine's own types on the way out.
 */
#include "app/WindowQuestions.h"

#include "app/Controls.h"
#include "app/WindowExecReport.h"
#include "widgets/Dialogs.h"

void WindowQuestions::message(const std::string& text) {
    Dialogs::message(&window_, ui::qs(text));
}

bool WindowQuestions::confirm(const std::string& text, const std::string& caption) {
    // A question with its own caption (the listing's digests) is a system box with no owner window.
    return Dialogs::confirm(caption.empty() ? &window_ : nullptr, ui::qs(text), ui::qs(caption));
}

fopa::Answer WindowQuestions::failurePrompt(const std::string& line) {
    switch (Dialogs::errorPrompt(&window_, failurePromptText(line))) {
        case Dialogs::Answer::Yes:
            return fopa::Answer::Yes;
        case Dialogs::Answer::YesToAll:
            return fopa::Answer::YesToAll;
        case Dialogs::Answer::No:
            // No shares the return after the switch, so a value outside the three cases would also
            // answer No.
            break;
    }
    return fopa::Answer::No;
}

std::optional<std::string> WindowQuestions::inputBox(const std::string& caption, const std::string& prompt,
                                                     const std::string& defaultText) {
    const std::optional<QString> answer =
        Dialogs::inputBox(&window_, ui::qs(caption), ui::qs(prompt), ui::qs(defaultText));
    // No answer stays distinct from an empty one: an empty string still reaches the caller as a
    // value.
    if (!answer) return std::nullopt;
    return ui::str(*answer);
}
