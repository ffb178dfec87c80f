// The program and its window module: run without a display, the program loads no toolkit library at all;
// with one, it opens the module from its own layout only, and only the module its build made; a module it
// cannot use is reported with status 2, in French, with the way to run the console without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/e2e/Program.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

constexpr const char* kModule = "folderpact-window.so";
// The loader's log of the module's constructors running: the module is loaded through the descriptor it was
// checked through.
constexpr const char* kModuleRan = "calling init: /proc/self/fd/";
constexpr const char* kNotThisBuild = "tronqué ou d'une autre construction";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The command a refusal gives to run the same command line without the window ("env -u NAME… PROGRAM …"),
// as words; none when it gives none.
std::vector<std::string> commandWithoutTheWindow(const std::string& err) {
    const std::size_t from = err.find(" : env ");
    const std::size_t to = err.find(" …\n", from);
    if (from == std::string::npos || to == std::string::npos) return {};
    std::istringstream words(err.substr(from + 7, to - from - 7));
    std::vector<std::string> command;
    for (std::string word; words >> word;)
        command.push_back(word);
    return command;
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
    struct Logged {
        Ran ran;
        std::string loaded;
    };
    Logged runLoggingLibraries(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& extra) {
        const std::string logs = tree_.dir("ld-" + std::to_string(++runs_));
        std::vector<std::string> environment = extra;
        environment.emplace_back("LD_DEBUG=libs");
        environment.push_back("LD_DEBUG_OUTPUT=" + logs + "/ld");
        Logged logged{run(arguments, environment), ""};
        for (const auto& entry : std::filesystem::directory_iterator(logs))
            logged.loaded += readFile(entry.path());
        return logged;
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
        const auto [ran, loaded] = runLoggingLibraries(c.arguments, c.environment);
        EXPECT_EQ(ran.status, 0) << c.name << "\n" << ran.err;
        EXPECT_TRUE(contains(loaded, "calling init: ")) << c.name << ": the loader logged nothing";
        EXPECT_EQ(contains(loaded, "libQt6"), c.toolkit) << c.name;
        EXPECT_EQ(contains(loaded, kModuleRan), c.toolkit) << c.name;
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
        // Libraries with the module's name but not of this build never reach the loader, so neither the
        // missing entry nor the other version is what stops them.
        {"without the entry", FOPA_NO_ENTRY_MODULE, "", 2,
         "module de la fenêtre inutilisable : " + beside() + " : " + kNotThisBuild},
        {"another version", "", FOPA_OTHER_VERSION_MODULE, 2,
         "module de la fenêtre inutilisable : " + installed() + " : " + kNotThisBuild},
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
            EXPECT_TRUE(
                contains(window.err,
                         "\nFolderpact: la fenêtre est demandée par QT_QPA_PLATFORM ; sans affichage, la "
                         "ligne de commande s'exécute dans la console, sans la fenêtre : env -u "
                         "QT_QPA_PLATFORM " +
                             program_ + " …\n"))
                << c.name << "\n"
                << window.err;
        }
        const Ran console = run({"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-c", "-q"}, {});
        EXPECT_EQ(console.status, 0) << c.name << "\n" << console.err;
    }
}

// What a refusal tells to do runs the command line in the console, whichever variables ask for the window.
TEST_F(WindowModule, TheWayAroundARefusedModuleRunsTheConsole) {
    const std::vector<std::string> display = {"WAYLAND_DISPLAY=fopa-none", "QT_QPA_PLATFORM=offscreen"};
    const Ran refused = run({}, display);
    ASSERT_EQ(refused.status, 2) << refused.err;
    EXPECT_TRUE(contains(refused.err, "la fenêtre est demandée par WAYLAND_DISPLAY et QT_QPA_PLATFORM ; "))
        << refused.err;
    std::vector<std::string> command = commandWithoutTheWindow(refused.err);
    ASSERT_EQ(command, (std::vector<std::string>{"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", program_}))
        << refused.err;
    const std::vector<std::string> options = {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-c", "-q"};
    command.insert(command.end(), options.begin(), options.end());
    const Ran console = runProgram("env", command, environmentWith(display));
    EXPECT_EQ(console.status, 0) << console.err;
    EXPECT_TRUE(contains(console.out, "Folderpact : résumé du travail")) << console.out;
}

// The module of this build, refused by the loader for a library under it (found first through
// LD_LIBRARY_PATH): the user reads in French which library and what is wrong with it, whatever the language
// of the session.
TEST_F(WindowModule, ALibraryTheLoaderRefusesIsNamed) {
    place(FOPA_WINDOW_MODULE, beside());
    const std::string standIns = tree_.dir("stand-ins");
    const std::string widgets = standIns + "/libQt6Widgets.so.6";
    const auto copyOf = [&](const std::string& library) {
        return [&, library] { std::filesystem::copy_file(library, widgets); };
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;  // after the module's name
    };
    const std::string dependency = "une bibliothèque dont il dépend";
    const std::vector<Case> cases = {
        {"empty", [&] { tree_.file("stand-ins/libQt6Widgets.so.6"); },
         "le fichier d'" + dependency + " est incomplet : " + widgets},
        {"text", [&] { tree_.file("stand-ins/libQt6Widgets.so.6", std::string(200, 'x')); },
         "le fichier d'" + dependency + " n'est pas une bibliothèque : " + widgets},
        {"needing a library found nowhere", copyOf(FOPA_NEEDS_GONE_LIBRARY),
         dependency + " est introuvable : " + FOPA_GONE_LIBRARY},
        {"another version of the toolkit", copyOf(FOPA_QT5_LIBRARY),
         dependency + " est d'une autre version : " + widgets + " n'a pas la version Qt_6"},
        // Without any version, the loader finds out only when it binds a symbol: said as written in C++.
        {"without the toolkit's symbols", copyOf(FOPA_NO_ENTRY_MODULE),
         dependency + " est d'une autre version (symbole absent : "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(widgets);
        c.make();
        const Ran window = run({}, {"QT_QPA_PLATFORM=offscreen", "LD_LIBRARY_PATH=" + standIns,
                                    "LC_ALL=fr_FR.UTF-8", "LANGUAGE=fr"});
        EXPECT_EQ(window.status, 2) << c.name << "\n" << window.err;
        EXPECT_TRUE(contains(
            window.err, "Folderpact: module de la fenêtre inutilisable : " + beside() + " : " + c.reason))
            << c.name << "\n"
            << window.err;
        EXPECT_FALSE(contains(window.err, "_Z")) << c.name << "\n" << window.err;
    }
}

// Run where XDG_RUNTIME_DIR is missing (cron, su) or names a directory that is not the user's alone, the
// window says nothing of it: the toolkit is given a private directory in the temporary directory, the
// user's, 0700, made when missing and put right when it was left open.
TEST_F(WindowModule, TheToolkitFindsAPrivateRuntimeDirectory) {
    place(FOPA_WINDOW_MODULE, beside());
    const std::string temporary = tree_.dir("tmp");
    const std::string own = temporary + "/folderpact-runtime-" + std::to_string(geteuid());
    const std::string open = tree_.dir("open");
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string runtime;  // XDG_RUNTIME_DIR; "" for unset
        std::function<void()> before;
    };
    const std::vector<Case> cases = {
        {"unset", "", [] {}},
        {"a directory open to others", open, [] {}},
        {"a directory that does not exist", tree_.path("gone"), [] {}},
        {"unset, the program's own left open to others", "", [&] { ASSERT_EQ(chmod(own.c_str(), 0755), 0); }},
    };
    for (const Case& c : cases) {
        c.before();
        std::vector<std::string> environment =
            environmentWith({"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temporary});
        std::erase_if(environment,
                      [](const std::string& setting) { return setting.starts_with("XDG_RUNTIME_DIR="); });
        if (!c.runtime.empty()) environment.push_back("XDG_RUNTIME_DIR=" + c.runtime);
        const Ran ran =
            runProgram(program_, {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-c", "-q"}, environment);
        EXPECT_EQ(ran.status, 0) << c.name << "\n" << ran.err;
        EXPECT_FALSE(contains(ran.err, "QStandardPaths")) << c.name << "\n" << ran.err;
        EXPECT_FALSE(contains(ran.err, "runtime")) << c.name << "\n" << ran.err;
        struct stat status {};
        ASSERT_EQ(lstat(own.c_str(), &status), 0) << c.name;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << c.name;
        EXPECT_EQ(status.st_uid, geteuid()) << c.name;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << c.name;
    }
}

// Only the module this build made is opened, and only as a regular file at its name that nobody but its
// owner (root or the user) can change: anything else is refused before the loader maps it, so none of its
// code runs (the loader logs no constructor of it, no toolkit library), the program neither crashes on a
// truncated file nor blocks on a FIFO, and the user reads which file was refused and why.
TEST_F(WindowModule, OnlyTheModuleOfThisBuildIsLoaded) {
    const auto size = std::filesystem::file_size(FOPA_WINDOW_MODULE);
    const auto copy = [](const std::string& at) { std::filesystem::copy_file(FOPA_WINDOW_MODULE, at); };
    const auto truncated = [&](std::uintmax_t length) {
        return [=](const std::string& at) {
            copy(at);
            std::filesystem::resize_file(at, length);
        };
    };
    const auto withMode = [&](mode_t mode) {
        return [=](const std::string& at) {
            copy(at);
            ASSERT_EQ(chmod(at.c_str(), mode), 0);
        };
    };
    const std::string regular = " : n'est pas un fichier ordinaire";
    const std::string link = " : est un lien symbolique, pas un fichier ordinaire";
    const std::string writable = " : est modifiable par d'autres que son propriétaire";
    struct Case {
        const char* name;
        std::function<void(const std::string& at)> make;
        std::string reason;  // after the file's name; "" for the module that opens
    };
    std::vector<Case> cases = {
        {"the genuine module", copy, ""},
        {"empty", truncated(0), std::string(" : ") + kNotThisBuild},
        {"its first 100 bytes", truncated(100), std::string(" : ") + kNotThisBuild},
        {"its first half", truncated(size / 2), std::string(" : ") + kNotThisBuild},
        {"all but its last byte", truncated(size - 1), std::string(" : ") + kNotThisBuild},
        {"one byte changed",
         [&](const std::string& at) {
             copy(at);
             std::fstream file(at, std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(static_cast<std::streamoff>(size / 2));
             const char byte = static_cast<char>(file.get() ^ 1);
             file.seekp(static_cast<std::streamoff>(size / 2));
             file.put(byte);
         },
         std::string(" : ") + kNotThisBuild},
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }, regular},
        {"a directory", [](const std::string& at) { std::filesystem::create_directory(at); }, regular},
        // The installed layout has no link at the module's name: a link is refused even to the genuine
        // module, and one to nowhere is reported rather than passed over.
        {"a link to the genuine module",
         [](const std::string& at) { std::filesystem::create_symlink(FOPA_WINDOW_MODULE, at); }, link},
        {"a link to nowhere",
         [](const std::string& at) { std::filesystem::create_symlink(at + ".gone", at); }, link},
        {"writable by everybody", withMode(0757), writable},
        {"writable by its group", withMode(0775), writable},
    };
    if (runningAsRoot()) {
        cases.push_back({"owned by another user",
                         [&](const std::string& at) {
                             copy(at);
                             ASSERT_EQ(chown(at.c_str(), 12345, 12345), 0);
                         },
                         " : appartient à un autre utilisateur (uid 12345)"});
    }
    for (const Case& c : cases) {
        std::filesystem::remove(beside());
        c.make(beside());
        const auto [ran, loaded] = runLoggingLibraries({}, kDisplay);
        if (c.reason.empty()) {
            EXPECT_EQ(ran.status, 0) << c.name << "\n" << ran.err;
            EXPECT_TRUE(contains(loaded, kModuleRan)) << c.name;
        } else {
            EXPECT_EQ(ran.status, 2) << c.name << "\n" << ran.err;
            EXPECT_TRUE(contains(
                ran.err, "Folderpact: module de la fenêtre inutilisable : " + beside() + c.reason + "\n"))
                << c.name << "\n"
                << ran.err;
            EXPECT_FALSE(contains(loaded, kModuleRan)) << c.name;
            EXPECT_FALSE(contains(loaded, "libQt6")) << c.name;
        }
    }
}

}  // namespace
}  // namespace fopa::test
