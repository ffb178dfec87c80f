// Program entry: the one window and the event loop.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/Platform.h"
#include "platform/StopSignals.h"
#include "widgets/Dialogs.h"
#include "widgets/Translations.h"

namespace {

// Without a display the program still runs (unattended runs, tests): Qt's offscreen platform needs none.
void useOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    useOffscreenWithoutDisplay();
    // Taken as the user wrote them, before the toolkit removes the options it knows (-reverse, -style, …):
    // "-r1 -reverse" names the directory "-reverse". Paths are bytes.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    QApplication application(argc, argv);
    installFrenchTranslations(application);
    // With neither a display nor options there is nothing to run and nobody to close the window.
    if (arguments.empty() && Dialogs::unattended()) {
        std::fputs("Folderpact: pas d'affichage et aucune option : rien à faire.\n", stderr);
        return 0;
    }
    // The display name defaults to this name (message box titles read it); setting it as well would make Qt
    // append it to the window's caption.
    QApplication::setApplicationName(QStringLiteral("Folderpact"));
    // Ties the window to its desktop entry (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.folderpact.Folderpact"));
    platform::raiseOpenFileLimit();
    // A run started with options may be stopped by SIGINT or SIGTERM: it ends after the file operation under
    // way, says so in its failure log, and exits with status 3.
    if (!arguments.empty()) platform::catchStopSignals();
    platform::createFileHomes(platform::fileHomes());
    TF window;
    window.setArguments(std::move(arguments));
    // Queued: a run during the first show ends the loop once it has started.
    QObject::connect(&window, &TF::quitRequested, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    window.show();
    return application.exec();
}
