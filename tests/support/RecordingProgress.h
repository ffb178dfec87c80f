// A progress port that records what the logic asked of each bar: "max pbD 3", "pos pbD 0", "step pbD",
// "fill pbD"; and a scan progress that records what a scan told.
#pragma once

#include <chrono>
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

// Every report of a scan, in order; by default it asks to be told at every chance the walk has.
struct RecordingScanProgress : ScanProgress {
    struct Told {
        std::int64_t entries;
        std::string directory;
    };
    std::vector<Told> told;
    std::chrono::milliseconds every{0};

    void scanProgress(std::int64_t entries, const std::string& directory) override {
        told.push_back({entries, directory});
    }
    std::chrono::milliseconds interval() const override { return every; }
};

}  // namespace fopa::test
