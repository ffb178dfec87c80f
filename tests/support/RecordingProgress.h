// A progress port that records what the logic asked of each bar: "max pbD 3", "pos pbD 0", "step pbD",
// "fill pbD".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Ports.h"

namespace fopa::test {

struct RecordingProgress : Progress {
    std::vector<std::string> events;
    void setMaximum(const std::string& bar, std::int64_t maximum) override {
        events.push_back("max " + bar + " " + std::to_string(maximum));
    }
    void setPosition(const std::string& bar, std::int64_t position) override {
        events.push_back("pos " + bar + " " + std::to_string(position));
    }
    void step(const std::string& bar) override { events.push_back("step " + bar); }
    void fill(const std::string& bar) override { events.push_back("fill " + bar); }
};

}  // namespace fopa::test
