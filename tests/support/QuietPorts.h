// Ports of the engine that show nothing, for tests that look only at the state a sequence leaves.
#pragma once

#include <string>

#include "core/Ports.h"
#include "engine/TabAction.h"

namespace fopa::test {

struct QuietPlan : PlanView {
    void showPlannedAction(const std::string&, Colour, const std::string&, Colour, const std::string&, Colour,
                           const std::string&, Colour, int) override {}
};

struct QuietReport : ExecReport {
    void setCurrentAction(const std::string&) override {}
    void addSuccess(const std::string&) override {}
    bool addFailure(const std::string&) override { return true; }
};

struct NoActionPages : ActionPages {
    void setCount(int, const std::string&) override {}
    void addLine(int, const std::string&) override {}
    void clearLines(int) override {}
};

}  // namespace fopa::test
