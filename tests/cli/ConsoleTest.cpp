// The console front end in the test process: a run stopped by a signal ends with status 3, having done
// nothing more than the operation under way; the summary counts what the lists planned and did.
#include "cli/Console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

// On a terminal a scan tells its count and directory, told at once for the root; without one, none of it.
TEST_F(Console, TheScanProgressIsDrawnOnATerminalOnly) {
    const std::string drawn = "Parcours de R1 : 0 élément trouvé — lecture de " + tree.path("r1");
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "no terminal");
        std::FILE* errors = std::tmpfile();
        cli::runConsole({"-r1", tree.path("r1"), "-r2", tree.path("absent"), "-c"}, out, errors, terminal);
        const std::string text = contentOf(errors);
        std::fclose(errors);
        EXPECT_EQ(text.find(drawn) != std::string::npos, terminal) << text;
        if (!terminal) {
            EXPECT_EQ(text.find("élément"), std::string::npos) << text;
        }
    }
}

// The summary names the profile the run loaded, in the store's spelling, and says when it was the first
// stored one because no -p named any; a run that loaded none names none.
TEST_F(Console, TheSummaryNamesTheProfileTheRunLoaded) {
    const std::string profiles = "[zeta]\r\nEA=2\r\n[Alpha]\r\nisSaveDir=0\r\n[vide]\r\n";
    const struct {
        const char* name;
        std::string store;
        std::vector<std::string> profile;  // -p and its value, if given
        const char* line;                  // the line after the title, "" for no profile line
    } cases[] = {
        {"first in sorted order", profiles, {}, "Profil : Alpha (le premier enregistré, aucun -p)"},
        {"named in another case", profiles, {"-p", "ZETA"}, "Profil : zeta"},
        {"the first, named", profiles, {"-p", "alpha"}, "Profil : Alpha"},
        {"a section without keys", profiles, {"-p", "vide"}, ""},
        {"an empty store", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home.file("config/folderpact/fopa.ini", c.store);
        std::FILE* output = std::tmpfile();
        std::vector<std::string> arguments = {"-r1", tree.path("r1"), "-r2", tree.path("r2"), "-c"};
        arguments.insert(arguments.end(), c.profile.begin(), c.profile.end());
        cli::runConsole(arguments, output, err, false);
        const std::string text = contentOf(output);
        std::fclose(output);
        const std::string title = "Folderpact : résumé du travail\n";
        const std::size_t summary = text.find(title);
        ASSERT_NE(summary, std::string::npos) << text;
        const std::size_t next = summary + title.size();
        const std::string second = text.substr(next, text.find('\n', next) - next);
        if (*c.line == 0)
            EXPECT_TRUE(second.starts_with("Liste 1 : ")) << text;
        else
            EXPECT_EQ(second, c.line) << text;
    }
}

// Characters as a terminal counts them: one per UTF-8 sequence.
std::size_t shownWidth(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The line never reaches the terminal's last column: the directory loses its beginning, never a character
// in half, and the count stays whole.
TEST(ConsoleScanLine, TheDirectoryGivesWayToTheTerminalsWidth) {
    const std::string head = "Parcours de R2 : 7 éléments trouvés — lecture de ";
    const std::string directory = "/données/été/" + std::string(60, 'x') + "/éléphant";
    const struct {
        std::size_t columns;
        std::string line;
    } cases[] = {
        {200, head + directory},
        {80, head + "…" + std::string(20, 'x') + "/éléphant"},  // 79 characters, the last column free
        {shownWidth(head) + 2, head},                           // no room for a directory worth showing
        {10, head},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const std::string line = cli::scanProgressLine(Side::R2, 7, directory, c.columns);
        EXPECT_EQ(line, c.line);
        if (c.columns > shownWidth(head)) {
            EXPECT_LT(shownWidth(line), c.columns);
        }
    }
}

}  // namespace
}  // namespace fopa::test
