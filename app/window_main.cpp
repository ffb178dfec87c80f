// Entry of the window module: the toolkit, its French texts and the window, for a program started with a
// display. The executable has already answered --help and --version and set up the file homes.
#include <QApplication>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "app/Main.h"
#include "app/WindowModule.h"
#include "pages/CommandLine.h"
#include "pages/Texts.h"
#include "platform/StopSignals.h"
#include "widgets/Dialogs.h"
#include "widgets/Translations.h"

namespace {

int runWindow(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The window runs what it can of the command line, as it always did; what it cannot use is said.
    for (const std::string& problem : fopa::cmdline::problems(arguments))
        std::fputs(("Folderpact: " + problem + "\n").c_str(), stderr);
    // The options are the program's own: the toolkit sees none of them, so "-r1 -reverse" does not also
    // turn the window's layout around.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    installFrenchTranslations(application);
    // On a platform nobody sees (offscreen), without options there is nothing to run and nobody to close it.
    if (arguments.empty() && Dialogs::unattended()) {
        std::fputs("Folderpact: pas d'affichage et aucune option : rien à faire.\n", stderr);
        return 0;
    }
    // The display name defaults to this name (message box titles read it); setting it as well would make Qt
    // append it to the window's caption.
    QApplication::setApplicationName(QStringLiteral("Folderpact"));
    // Ties the window to its desktop entry (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.folderpact.Folderpact"));
    // A run started with options may be stopped by SIGINT or SIGTERM: it ends after the file operation under
    // way, says so in its failure log, and exits with status 3.
    if (!arguments.empty()) platform::catchStopSignals();
    TF window;
    window.setArguments(std::move(arguments));
    // Queued: a run during the first show ends the loop once it has started.
    QObject::connect(&window, &TF::quitRequested, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    window.show();
    return application.exec();
}

}  // namespace

// The only symbols the module shows; everything else in it is hidden, so nothing binds to or from the
// executable's own copy of the engine.
extern "C" __attribute__((visibility("default"))) int fopa_window_main(int argc, char** argv) {
    return runWindow(argc, argv);
}

extern "C" __attribute__((visibility("default"))) const char* fopa_window_version() {
    static const std::string version(fopa::texts::kVersion);
    return version.c_str();
}

// The exports have the types the executable calls them with.
static_assert(std::is_same_v<decltype(&fopa_window_main), fopa::window::Entry>);
static_assert(std::is_same_v<decltype(&fopa_window_version), fopa::window::Version>);
