// The built window as a screen reader meets it: under a virtual X server with the accessibility bus, a
// client of that bus scans both sides, shows the "do nothing" lines and runs the search by the controls'
// names and actions, then reads a plan line and its colour through the text interface. Skipped, saying why,
// where the server, the bus or its client library is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/Program.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

// Exit 77: the bus or its client could not start; 1: the window did not read as expected.
constexpr const char* kClient = R"PY(
import os, subprocess, sys, time
try:
    import pyatspi
except Exception as error:
    print("pas de client du bus d'accessibilité :", error); sys.exit(77)

program, r1, r2, home = sys.argv[1:5]
try:
    pyatspi.Registry.getDesktop(0).childCount
except Exception as error:
    print("le bus d'accessibilité ne démarre pas :", error); sys.exit(77)

env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
window = subprocess.Popen([program, "-r1", r1, "-r2", r2], env=env)

def find(root, name):
    return pyatspi.utils.findDescendant(root, lambda a: a is not None and a.name == name)

def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == window.pid:
            return app
    return None

def wait_for(what, test):
    for _ in range(40):
        found = test()
        if found:
            return found
        if window.poll() is not None:
            print("la fenêtre s'est fermée"); sys.exit(1)
        time.sleep(0.5)
    print("introuvable :", what); sys.exit(1)

try:
    app = wait_for("la fenêtre sur le bus", application)
    for name in ("OK : analyser R1", "OK : analyser R2", 'Fichiers : Filtrer les actions "Ne rien faire"', "Lancer Recherche"):
        wait_for(name, lambda: find(app, name)).queryAction().doAction(0)
    text = wait_for("la vue des fichiers", lambda: find(app, "Actions prévues sur les fichiers")).queryText()
    wait_for("une ligne du plan", lambda: "[EA.00]" in text.getText(0, text.characterCount))
    offset = text.getText(0, text.characterCount).index("[EA.00]")
    line, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
    print("ligne lue :", line.strip())
    print("attributs :", text.getAttributes(offset)[0])
    caret_line = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    last_line = text.getTextAtOffset(text.characterCount - 1, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    print("le curseur suit la dernière ligne :", caret_line == last_line)
finally:
    window.terminate()
    window.wait()
)PY";

bool onPath(const std::string& program) {
    return runProgram("sh", {"-c", "command -v " + program}, environmentWith()).status == 0;
}

// The system's Python, where the bus's client library is installed (a Python of the user's may lack it).
std::string pythonWithClient() {
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (runProgram(python, {"-c", "import pyatspi"}, environmentWith()).status == 0) return python;
    return {};
}

TEST(ScreenReader, ReadsAPlanLineThroughTheAccessibilityBus) {
    for (const char* tool : {"xvfb-run", "dbus-run-session"})
        if (!onPath(tool)) GTEST_SKIP() << tool << " is missing: no X server or bus to read the window on";
    const std::string python = pythonWithClient();
    if (python.empty()) GTEST_SKIP() << "python3-pyatspi is missing: no client of the accessibility bus";

    TempTree tree;
    tree.file("r1/a.txt", "a");
    tree.dir("r2");
    tree.dir("home");
    const std::string client = tree.file("client.py", kClient);
    const Ran ran = runProgram("dbus-run-session",
                               {"--", "xvfb-run", "-a", python, client, FOPA_EXECUTABLE, tree.path("r1"),
                                tree.path("r2"), tree.path("home")},
                               environmentWith({"HOME=" + tree.path("home")}));
    if (ran.status == 77) GTEST_SKIP() << ran.out << ran.err;
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("ligne lue : [EA.00]  Ne Rien Faire"), std::string::npos) << ran.out;
    // The colour a sighted reader sees, as the bus names it.
    EXPECT_NE(ran.out.find("attributs : fg-color:"), std::string::npos) << ran.out;
    // The view follows the newest line ("Défiler Automatiquement"): its caret goes there, so a screen reader
    // reads each new line as it comes.
    EXPECT_NE(ran.out.find("le curseur suit la dernière ligne : True"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace fopa::test
