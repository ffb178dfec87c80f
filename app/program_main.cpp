// main() of the executable, free of any toolkit: the conventions (--help, --version) and, without a display,
// the console front end run here with no Qt library loaded. With a display the window module is opened, from
// the program's own layout only and only if it is the very module this build made, and runs the rest.
#include <dlfcn.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/ModuleCheck.h"
#include "app/WindowModule.h"
#include "app/WindowModuleBuilt.h"
#include "cli/Console.h"
#include "engine/Texts.h"
#include "platform/Platform.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A display to show the window on, or a platform asked for by name (the offscreen one stands for a display
// in tests and benchmarks).
constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

bool windowPossible() {
    return std::any_of(std::begin(kDisplayVariables), std::end(kDisplayVariables), isSet);
}

// Where the module may be, in this order: beside the executable (the build tree, a portable copy), then the
// installed layout's library directory, relative to the executable's own. Both are derived from the
// executable's real path (its directory has no link left in it, so ".." is taken literally), never from the
// current directory or a search path the environment sets; an executable whose path cannot be read looks
// nowhere.
std::vector<std::string> moduleCandidates() {
    const std::string dir = platform::executableDir();
    if (!dir.starts_with('/')) return {};
    const std::filesystem::path installed =
        dir + FOPA_WINDOW_MODULE_FROM_BIN + "/" + fopa::window::kModuleName;
    return {dir + fopa::window::kModuleName, installed.lexically_normal()};
}

// Whatever is at the name, a link or a FIFO included, is the module: it is then checked, never passed over.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : ", ") + path;
    return text.empty() ? "(chemin du programme illisible)" : text;
}

// What dlerror() says, in the "C" locale whatever the user's: it words its text when asked, in the thread's
// locale, and its English is what loaderReason() recognises.
std::string loaderSaid() {
    const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t before = plain ? uselocale(plain) : nullptr;
    const char* said = dlerror();
    std::string text = said ? said : "";
    if (plain) {
        uselocale(before);
        freelocale(plain);
    }
    return text;
}

// The module at `path`, loaded, or why it may not be. Nothing of a file that is not the module this build
// made reaches the loader, whose dlopen() would run its constructors at once: the file is checked through a
// descriptor, then loaded through that same descriptor, so that the checked bytes are the ones mapped.
std::variant<void*, std::string> loadChecked(const std::string& path) {
    const std::variant<int, std::string> checked = fopa::window::openChecked(
        path, {fopa::window::built::kModuleSize, fopa::window::built::kModuleSha256});
    if (const auto* reason = std::get_if<std::string>(&checked)) return *reason;
    const int fd = std::get<int>(checked);
    // Every symbol bound now: a library missing under the module fails here, not in the middle of a run.
    const std::string openedAs = fopa::window::descriptorPath(fd);
    void* module = dlopen(openedAs.c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);  // the loader keeps its own mapping
    if (!module) return fopa::window::loaderReason(loaderSaid(), openedAs);
    return module;
}

// The window's entry, or what keeps the window from running. The first candidate that exists is the
// module: a broken one is reported, not passed over for another.
std::variant<fopa::window::Entry, std::string> openWindowModule() {
    const std::vector<std::string> candidates = moduleCandidates();
    for (const std::string& path : candidates) {
        if (!exists(path)) continue;
        const std::variant<void*, std::string> loaded = loadChecked(path);
        if (const auto* reason = std::get_if<std::string>(&loaded))
            return "module de la fenêtre inutilisable : " + path + " : " + *reason;
        void* module = std::get<void*>(loaded);
        // The digest says this is the build's own module; its version still has to agree, should a
        // digest ever be recorded from the wrong file.
        auto version = reinterpret_cast<fopa::window::Version>(dlsym(module, fopa::window::kVersionName));
        auto entry = reinterpret_cast<fopa::window::Entry>(dlsym(module, fopa::window::kEntryName));
        if (!version || !entry)
            return "module de la fenêtre inutilisable : " + path + " : point d'entrée absent";
        if (fopa::texts::kVersion != version())
            return "module de la fenêtre d'une autre version (" + std::string(version()) + ", le programme " +
                   std::string(fopa::texts::kVersion) + ") : " + path;
        return entry;
    }
    return "module de la fenêtre introuvable : " + joined(candidates);
}

// After a window that cannot run: what asks for it, and how the same command line runs without it. There is
// no option for that: the console runs when no display is named.
std::string withoutTheWindow(const char* program) {
    std::vector<std::string> named;
    for (const char* name : kDisplayVariables)
        if (isSet(name)) named.emplace_back(name);
    std::string asking, unset;
    for (std::size_t i = 0; i < named.size(); ++i) {
        asking += (i == 0 ? "" : i + 1 == named.size() ? " et " : ", ") + named[i];
        unset += "-u " + named[i] + " ";
    }
    return "la fenêtre est demandée par " + asking +
           " ; sans affichage, la ligne de commande s'exécute dans la console, sans la fenêtre : env " +
           unset + (program && *program ? program : "folderpact") + " …";
}

int runWindow(int argc, char** argv) {
    const std::variant<fopa::window::Entry, std::string> opened =
        fopa::window::built::kWithWindow
            ? openWindowModule()
            : std::variant<fopa::window::Entry, std::string>("ce programme est construit sans la fenêtre");
    if (const auto* entry = std::get_if<fopa::window::Entry>(&opened)) return (*entry)(argc, argv);
    std::fprintf(stderr, "Folderpact: %s\nFolderpact: %s\n", std::get<std::string>(opened).c_str(),
                 withoutTheWindow(argv[0]).c_str());
    return fopa::cli::kExitUnusable;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Taken as the user wrote them, before the toolkit removes the options it knows (-reverse, -style, …):
    // "-r1 -reverse" names the directory "-reverse". Paths are bytes.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::optional<int> status = fopa::cli::conventions(arguments, stdout)) return *status;
    platform::raiseOpenFileLimit();
    platform::createFileHomes(platform::fileHomes());
    if (!windowPossible())
        return fopa::cli::runConsole(arguments, stdout, stderr, isatty(STDERR_FILENO) != 0);
    return runWindow(argc, argv);
}
