// Entry of the window module: the toolkit, its French texts and the window, for a program started with a
// display. The executable has already answered --help and --version and set up the file homes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "app/Main.h"
#include "app/WindowModule.h"
#include "engine/Texts.h"
#include "widgets/Dialogs.h"
#include "widgets/Translations.h"

namespace {

// The toolkit keeps its runtime files in XDG_RUNTIME_DIR, and says so on standard error at every start when
// the variable is missing (cron, su) or names a directory that is not the user's alone: owned by the user,
// 0700. A directory of the program's own in the temporary directory stands in for it then, made when missing
// and used only when it is the user's and no link (0700 given back if it lost it); otherwise the toolkit
// is left to its own ways.
void provideRuntimeDirectory() {
    struct stat status {};
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given && stat(given, &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == geteuid() && (status.st_mode & 07777) == 0700)
        return;
    const char* temporary = std::getenv("TMPDIR");
    const std::string dir = std::string(temporary && *temporary == '/' ? temporary : "/tmp") +
                            "/folderpact-runtime-" + std::to_string(geteuid());
    // Made, or already there: what the name holds is looked at through a descriptor.
    mkdir(dir.c_str(), 0700);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const bool usable = fstat(fd, &status) == 0 && status.st_uid == geteuid() &&
                        ((status.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    if (usable) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

int runWindow(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    provideRuntimeDirectory();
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
    TF window;
    window.setArguments(std::move(arguments));
    // Queued: a run during the first show ends the loop once it has started.
    QObject::connect(&window, &TF::quitRequested, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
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
