// Program entry: the window and its event loop where a display exists; the console front end, with no
// toolkit at all, where none does.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "app/Main.h"
#include "cli/Console.h"
#include "pages/CommandLine.h"
#include "platform/Platform.h"
#include "platform/StopSignals.h"
#include "widgets/Dialogs.h"
#include "widgets/Translations.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A display to show the window on, or a platform asked for by name (the offscreen one stands for a display
// in tests and benchmarks).
bool windowPossible() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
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
