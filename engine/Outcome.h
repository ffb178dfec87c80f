// How a run ends and how it is told: the end caption of page [6], the line a stop leaves, the exit status of
// an unattended run, and the progress line of an execution (actions, bytes, rate, time left).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/Ports.h"

namespace fopa {

// What a run wrote: its failure lines, and whether the user stopped it.
struct RunEnd {
    int failures = 0;
    bool stopped = false;
};

// "Fini :o)" only when no failure line was written and the run went to its end; otherwise how many actions
// failed, or that the user stopped it.
std::string endCaption(const RunEnd& end);

// The loops a user can stop, each named in the line its stop leaves.
// The caption while a stop asked during a big copy drops it.
inline constexpr const char* kStoppingCaption = "Arrêt en cours…";

enum class StoppedWork { Execution, Undo, Scan, Search, Digests, ListingExport, ListingImport, Removal };
std::string stoppedLine(StoppedWork work);

// 0 when no failure line was written, 1 otherwise, 3 when a signal stopped the run.
int exitStatus(const RunEnd& end, bool stoppedBySignal);

// Passes every report on and counts the failure lines, so the end caption can say how many there were.
class CountingReport final : public ExecReport {
public:
    explicit CountingReport(ExecReport& inner) : inner_(inner) {}

    void setCurrentAction(const std::string& caption) override { inner_.setCurrentAction(caption); }
    void addSuccess(const std::string& line) override { inner_.addSuccess(line); }
    bool addFailure(const std::string& line) override {
        ++failures_;
        return inner_.addFailure(line);
    }
    void logFailure(const std::string& line) override {
        ++failures_;
        inner_.logFailure(line);
    }
    void addRunFailure(const std::string& line) override {
        ++failures_;
        inner_.addRunFailure(line);
    }
    void addStopLine(const std::string& line) override { inner_.addStopLine(line); }
    void setProgressMaximum(std::int64_t maximum) override { inner_.setProgressMaximum(maximum); }
    void setProgressPosition(std::int64_t position) override { inner_.setProgressPosition(position); }
    void setProgressText(const std::string& text) override { inner_.setProgressText(text); }
    bool starting(const act& entry) override { return inner_.starting(entry); }
    bool completed(const act& entry) override { return inner_.completed(entry); }

    int failures() const { return failures_; }

private:
    ExecReport& inner_;
    int failures_ = 0;
};

// A pump for a run nobody watches: no events, and a stop when SIGINT or SIGTERM came.
class SignalPump final : public Pump {
public:
    void pump() override {}
    bool stopRequested() override;
};

// ---- Progress of an execution ----

// "1,5 Mo": bytes in the largest binary unit that keeps a number of at least 1, one decimal, a comma.
std::string byteText(std::int64_t bytes);

// What an execution has done so far and what its plan holds.
struct ExecFigures {
    std::int64_t actionsDone = 0;
    std::int64_t actionsTotal = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    std::chrono::steady_clock::duration elapsed{};
};

// "Actions : 12 / 40 - Données : 1,5 Mo / 20,0 Mo - 3,2 Mo/s - Temps restant : 6 s". The rate and the time
// left appear once there is something to measure them by.
std::string progressText(const ExecFigures& figures);

}  // namespace fopa
