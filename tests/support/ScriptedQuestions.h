// A questions port for tests of the engine: records every question in order and gives the scripted answers,
// or the unattended ones (No, Cancel) when none is left.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/Ports.h"

namespace fopa::test {

struct ScriptedQuestions : Questions {
    std::vector<std::string>
        asked;  // "message: text", "confirm: text", "failurePrompt: line", "inputBox: prompt"
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> texts;

    void message(const std::string& text) override { asked.push_back("message: " + text); }
    bool confirm(const std::string& text, const std::string&) override {
        asked.push_back("confirm: " + text);
        return next() == Answer::Yes;
    }
    Answer failurePrompt(const std::string& line) override {
        asked.push_back("failurePrompt: " + line);
        return next();
    }
    std::optional<std::string> inputBox(const std::string&, const std::string& prompt,
                                        const std::string&) override {
        asked.push_back("inputBox: " + prompt);
        if (texts.empty()) return std::nullopt;
        std::optional<std::string> text = texts.front();
        texts.pop_front();
        return text;
    }

private:
    Answer next() {
        if (answers.empty()) return Answer::No;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace fopa::test
