// An execution report for tests of execution, undo and removal: it records what it is told and answers the
// failure prompt from a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Ports.h"

namespace fopa::test {

// memoResOK, memoResBAD, the caption, the bar, and the failure prompt with cbStopRun.
struct RecordingReport : ExecReport {
    std::vector<std::string> captions;
    std::vector<std::string> ok;
    std::vector<std::string> bad;
    std::int64_t maximum = -1;  // -1 until set
    // Every position set, in order, with the index of the caption that stood then.
    std::vector<std::pair<std::size_t, std::int64_t>> positions;
    bool stopRun = true;          // cbStopRun
    std::vector<Answer> answers;  // the prompt's answers in turn; Yes once they run out
    int prompts = 0;

    void setCurrentAction(const std::string& caption) override { captions.push_back(caption); }
    bool mayAnswerNo() override { return stopRun; }
    void addSuccess(const std::string& line) override { ok.push_back(line); }
    bool addFailure(const std::string& line) override {
        bad.push_back(line);
        if (!stopRun) return true;
        const Answer answer = prompts < static_cast<int>(answers.size()) ? answers[prompts] : Answer::Yes;
        ++prompts;
        if (answer == Answer::YesToAll) stopRun = false;
        return answer != Answer::No;
    }
    void logFailure(const std::string& line) override { bad.push_back(line); }
    void setProgressMaximum(std::int64_t value) override { maximum = value; }
    void setProgressPosition(std::int64_t value) override {
        positions.emplace_back(captions.size() - 1, value);
    }
};

}  // namespace fopa::test
