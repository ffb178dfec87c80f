// The questions of the engine as the window asks them: dialogs over the window (scriptable in tests, and
// answered by the unattended rules when no display exists).
#pragma once

#include <string>

#include "core/Ports.h"

class QWidget;

class WindowQuestions final : public fopa::Questions {
public:
    explicit WindowQuestions(QWidget& window) : window_(window) {}

    void message(const std::string& text) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    fopa::Answer failurePrompt(const std::string& line) override;
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) override;

private:
    QWidget& window_;
};
