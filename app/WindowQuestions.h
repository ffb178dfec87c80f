// The questions of the window: dialogs over the window, or, while an unattended run (-q) goes on, the
// unattended answers, so no dialog waits for a user even when a display exists.
#pragma once

#include <string>

#include "core/Ports.h"
#include "pages/Unattended.h"

class QWidget;

class WindowQuestions final : public fopa::Questions {
public:
    // `log` receives the line of each question answered unattended (the run's failure log).
    WindowQuestions(QWidget& window, fopa::UnattendedQuestions::Log log);

    void setUnattended(bool unattended) { unattended_ = unattended; }
    bool unattended() const { return unattended_; }

    void message(const std::string& text) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    fopa::Answer failurePrompt(const std::string& line) override;
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) override;

private:
    QWidget& window_;
    fopa::UnattendedQuestions unattendedAnswers_;
    bool unattended_ = false;
};
