// The answers of a run that nobody watches: no question waits. Each one is written to standard error and
// handed to the run's failure log, so a scheduled run tells afterwards what it was asked and what it
// answered.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "core/Ports.h"

namespace fopa {

// The line a question leaves in the failure log: its text on one line, then the answer given.
std::string unattendedLine(const std::string& question, const std::string& answer);

class UnattendedQuestions final : public Questions {
public:
    using Log = std::function<void(const std::string& line)>;
    // `log` receives one line per question; `out` is standard error unless a test gives another stream.
    // A null `out` writes nothing (the log's receiver shows the lines itself).
    explicit UnattendedQuestions(Log log, std::FILE* out = stderr) : log_(std::move(log)), out_(out) {}

    void message(const std::string& text) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    Answer failurePrompt(const std::string& line) override;
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) override;

private:
    void tell(const std::string& line);
    Log log_;
    std::FILE* out_;
};

}  // namespace fopa
