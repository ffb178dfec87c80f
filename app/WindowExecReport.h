// The results page and the action pages as execution and the page fill see them.
#pragma once

#include <QString>
#include <array>
#include <string>

#include "core/Ports.h"
#include "engine/TabAction.h"

class QLabel;
class QProgressBar;
class QWidget;
class LineView;

// The message of the failure prompt: the failure line, then what each answer does.
QString failurePromptText(const std::string& line);

// Execution on the results page: the operation in progress in lbActionEnCours, one line in memoResOK per
// success and in memoResBAD per failure, the copies on pbRes. Whether to go on after a failure is the
// engine's question (pages/Session): this report only shows.
class WindowExecReport final : public fopa::ExecReport {
public:
    // Finds the results page's controls below `window` by their names; the prompt is shown over `window`.
    explicit WindowExecReport(QWidget& window);

    void setCurrentAction(const std::string& caption) override;
    void addSuccess(const std::string& line) override;
    bool addFailure(const std::string& line) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    void setProgressText(const std::string& text) override;

private:
    QLabel* current_;      // lbActionEnCours
    QLabel* figures_;      // lbProgress
    LineView* successes_;  // memoResOK
    LineView* failures_;   // memoResBAD
    QProgressBar* bar_;    // pbRes
};

// The three action pages: count labels lbAct1..lbAct3 and memos Memo1..Memo3.
class WindowActionPages final : public fopa::ActionPages {
public:
    explicit WindowActionPages(QWidget& window);

    void setCount(int page, const std::string& caption) override;
    void setSummary(int page, const std::string& text) override;
    void addLine(int page, const std::string& line) override;
    void clearLines(int page) override;

private:
    std::array<QLabel*, 3> counts_{};
    std::array<QLabel*, 3> summaries_{};  // lbActSum1..lbActSum3
    std::array<LineView*, 3> lines_{};
};
