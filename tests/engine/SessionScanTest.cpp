// What a scan shows as it goes, through the session to its screen: the side it scans, the root first with
// nothing found, the last report before the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/SessionPorts.h"

namespace fopa::test {
namespace {

struct WatchingScreen : Screen {
    std::vector<std::string> shown;
    void scanProgress(Side side, std::int64_t entries, const std::string& directory) override {
        shown.push_back((side == Side::R1 ? "R1 " : "R2 ") + std::to_string(entries) + " " + directory);
    }
    void scanEnded(Side, const SideScan&, const Inventory&) override { shown.emplace_back("end"); }
};

TEST(SessionScan, TheScreenIsToldTheSideAndTheDirectoryBeingRead) {
    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    tree.file("r1/a.txt");
    tree.file("r2/b.txt");
    SessionPorts ports;
    WatchingScreen screen;
    Session session({ports.controls, ports.questions, ports.plan, ports.progress, ports.report, ports.pages,
                     screen, ports.pump},
                    tree.path("fopa.ini"));
    ports.controls.setText("edDossier1", tree.path("r1"));
    ports.controls.setText("edDossier2", tree.path("r2"));

    session.scan(Side::R1);
    session.scan(Side::R2);

    // No sub-directory: the root is the one directory read, told as its reading starts.
    EXPECT_EQ(screen.shown,
              (std::vector<std::string>{"R1 0 " + tree.path("r1"), "end", "R2 0 " + tree.path("r2"), "end"}));
}

}  // namespace
}  // namespace fopa::test
