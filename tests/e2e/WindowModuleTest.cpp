// The program and its window module: run without a display, the program loads no toolkit library at all;
// with one, it opens the module from its own layout only, and a module it cannot use is reported with
// status 2 while the console still runs without it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/Program.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

constexpr const char* kModule = "folderpact-window.so";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A copy of the built program in bin/ with its store beside it (portable: nothing written elsewhere), the
// module placed as each case says, and an installed layout's library directory next to bin/.
class WindowModule : public testing::Test {
protected:
    void SetUp() override {
        program_ = tree_.dir("bin") + "/folderpact";
        std::filesystem::copy_file(FOPA_EXECUTABLE, program_);
        tree_.file("bin/fopa.ini");
        tree_.dir("r1");
        tree_.dir("r2");
    }
    std::string beside() const { return tree_.path("bin/") + kModule; }
    std::string installed() const {
        return std::filesystem::path(tree_.path("bin/") + FOPA_WINDOW_MODULE_FROM_BIN + "/" + kModule)
            .lexically_normal();
    }
    void place(const std::string& from, const std::string& to) const {
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::copy_file(from, to);
    }
    Ran run(const std::vector<std::string>& arguments, const std::vector<std::string>& extra) const {
        return runProgram(program_, arguments, environmentWith(extra));
    }
    // A run and the dynamic loader's log of the libraries it loaded, at start-up or later (dlopen).
    Ran runLoggingLibraries(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& extra) {
        const std::string logs = tree_.dir("ld-" + std::to_string(++runs_));
        std::vector<std::string> environment = extra;
        environment.push_back("LD_DEBUG=libs");
        environment.push_back("LD_DEBUG_OUTPUT=" + logs + "/ld");
        Ran ran = run(arguments, environment);
        ran.err.clear();
        for (const auto& entry : std::filesystem::directory_iterator(logs))
            ran.err += readFile(entry.path());
        return ran;
    }

    TempTree tree_;
    std::string program_;
    int runs_ = 0;
};

const std::vector<std::string> kDisplay = {"QT_QPA_PLATFORM=offscreen"};

// The toolkit is loaded for the window alone: not for a console run, nor for --help or --version even with a
// display. The window's row shows that the log sees a library opened after start-up.
TEST_F(WindowModule, OnlyTheWindowLoadsTheToolkit) {
    place(FOPA_WINDOW_MODULE, beside());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        bool toolkit;
    };
    const std::vector<Case> cases = {
        {"console run", {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-c", "-q"}, {}, false},
        {"console without options", {}, {}, false},
        {"help with a display", {"--help"}, kDisplay, false},
        {"version with a display", {"--version"}, kDisplay, false},
        {"window", {}, kDisplay, true},
    };
    for (const Case& c : cases) {
        const Ran ran = runLoggingLibraries(c.arguments, c.environment);
        const std::string& loaded = ran.err;
        EXPECT_EQ(ran.status, 0) << c.name;
        EXPECT_TRUE(contains(loaded, "calling init: ")) << c.name << ": the loader logged nothing";
        EXPECT_EQ(contains(loaded, "libQt6"), c.toolkit) << c.name;
        EXPECT_EQ(contains(loaded, kModule), c.toolkit) << c.name;
    }
}

// Where the module is looked for, and what the user reads when it cannot be used. A module that exists but
// fails is reported, never passed over for another; the console needs no module at all.
TEST_F(WindowModule, AModuleThatCannotBeUsedIsReportedWithStatus2) {
    const std::string junk = tree_.file("junk.so", "not a library");
    struct Case {
        const char* name;
        std::string besideFrom;     // copied beside the program; "" for none
        std::string installedFrom;  // copied into the installed layout's library directory
        int status;
        std::string said;  // on standard error
    };
    const std::vector<Case> cases = {
        {"none", "", "", 2, "module de la fenêtre introuvable : " + beside() + ", " + installed() + "\n"},
        {"beside", FOPA_WINDOW_MODULE, "", 0, "rien à faire"},
        {"installed", "", FOPA_WINDOW_MODULE, 0, "rien à faire"},
        {"not a library", junk, "", 2, "module de la fenêtre inutilisable : " + beside()},
        {"broken beside, good installed", junk, FOPA_WINDOW_MODULE, 2, "inutilisable : " + beside()},
        {"without the entry", FOPA_NO_ENTRY_MODULE, "", 2,
         "module de la fenêtre inutilisable : " + beside() + " : point d'entrée absent"},
        {"another version", "", FOPA_OTHER_VERSION_MODULE, 2,
         "module de la fenêtre d'une autre version (0.0.1, le programme 0.9.8) : " + installed()},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(beside());
        std::filesystem::remove(installed());
        if (!c.besideFrom.empty()) place(c.besideFrom, beside());
        if (!c.installedFrom.empty()) place(c.installedFrom, installed());
        const Ran window = run({}, kDisplay);
        EXPECT_EQ(window.status, c.status) << c.name << "\n" << window.err;
        EXPECT_TRUE(contains(window.err, c.said)) << c.name << "\n" << window.err;
        if (c.status == 2) {
            EXPECT_TRUE(contains(window.err,
                                 "Folderpact: sans affichage (DISPLAY, WAYLAND_DISPLAY et "
                                 "QT_QPA_PLATFORM non définis)"))
                << c.name;
        }
        const Ran console = run({"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-c", "-q"}, {});
        EXPECT_EQ(console.status, 0) << c.name << "\n" << console.err;
    }
}

}  // namespace
}  // namespace fopa::test
