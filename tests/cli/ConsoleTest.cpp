// The console front end in the test process: a run stopped by a signal ends with status 3, having done
// nothing more than the operation under way; the summary counts what the lists planned and did.
#include "cli/Console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "platform/StopSignals.h"
#include "tests/support/Scoped.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

std::string contentOf(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, n);
    return text;
}

class Console : public testing::Test {
protected:
    void SetUp() override {
        tree.file("r1/a.txt", "a");
        tree.file("r1/b.txt", "bb");
        tree.dir("r2");
    }
    void TearDown() override {
        std::fclose(out);
        std::fclose(err);
        platform::clearStopSignal();
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", home.path("config")};
    ScopedEnv dataEnv{"XDG_DATA_HOME", home.path("data")};
    TempTree tree;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
};

TEST_F(Console, AStopBySignalEndsWithStatusThree) {
    platform::catchStopSignals();
    raise(SIGTERM);  // as if it came while the run was under way
    const int status =
        cli::runConsole({"-r1", tree.path("r1"), "-r2", tree.path("r2"), "-c"}, out, err, false);
    EXPECT_EQ(status, cli::kExitSignal);
    EXPECT_NE(contentOf(out).find("Statut de sortie : 3"), std::string::npos) << contentOf(out);
}

TEST_F(Console, WithoutATerminalNoProgressIsDrawn) {
    const int status =
        cli::runConsole({"-r1", tree.path("r1"), "-r2", tree.path("absent"), "-c"}, out, err, false);
    EXPECT_EQ(status, cli::kExitFailures);
    EXPECT_EQ(contentOf(err).find('\r'), std::string::npos);
}

}  // namespace
}  // namespace fopa::test
