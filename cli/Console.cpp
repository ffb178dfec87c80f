#include "cli/Console.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/Catalogue.h"
#include "engine/CommandLine.h"
#include "engine/Lines.h"
#include "engine/Outcome.h"
#include "engine/Paths.h"
#include "engine/TabMain.h"
#include "engine/Texts.h"
#include "platform/Platform.h"
#include "platform/StopSignals.h"

namespace fopa::cli {

namespace {

// One line into the stream's buffer: a terminal still gets it at once, a pipe or a file a block at a time.
void put(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

void print(std::FILE* stream, const std::string& line) {
    put(stream, line);
    std::fflush(stream);
}

// Standard error after what standard output holds back: where both go to one file, they keep their order.
void writeError(std::FILE* out, std::FILE* err, std::string_view text) {
    std::fflush(out);
    std::fwrite(text.data(), 1, text.size(), err);
    std::fflush(err);
}

// The width of the terminal on `stream`; 80 when it tells none.
std::size_t columnsOf(std::FILE* stream) {
    const std::size_t columns = platform::terminalColumns(stream);
    return columns > 0 ? columns : 80;
}

// Characters as a terminal shows them, one per UTF-8 sequence.
std::size_t shownWidth(std::string_view text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The last `width` characters of the text, whole sequences only.
std::string_view lastCharacters(std::string_view text, std::size_t width) {
    std::size_t start = text.size();
    for (std::size_t kept = 0; start > 0 && kept < width;) {
        --start;
        if ((text[start] & 0xC0) != 0x80) ++kept;
    }
    return text.substr(start);
}

// The plan as the preview shows it, one line an action on standard output, the kind of each as a word
// where the window has a colour: a dry run (-c without -x) reads like the plan it would carry out. Lines
// are escaped as the logs' are. With -x nothing of the plan is shown: the summary says what was done.
class PrintedPlan final : public PlanView {
public:
    PrintedPlan(std::FILE* out, bool shown) : out_(out), shown_(shown) {}
    void showPlannedAction(const std::string& piece1, Colour, const std::string& piece2, Colour,
                           const std::string& piece3, Colour, const std::string& piece4, Colour,
                           int) override {
        if (!shown_) return;
        // Tens of thousands of lines: one write each would cost more than the comparison that made them.
        put(out_, escapedLine(kindWordOf(piece2) + " : " + planLineText(piece1, piece2, piece3, piece4)));
    }

private:
    std::FILE* out_;
    bool shown_;
};

class QuietProgress final : public Progress {
public:
    void setMaximum(const std::string&, std::int64_t) override {}
    void setPosition(const std::string&, std::int64_t) override {}
    void step(const std::string&) override {}
    void fill(const std::string&) override {}
};

class NoActionPages final : public ActionPages {
public:
    void setCount(int, const std::string&) override {}
    void addLine(int, const std::string&) override {}
    void clearLines(int) override {}
};

// Execution as a terminal shows it: the engine's progress line (actions, bytes, rate, time left), redrawn in
// place, cleared at the end. Every failure line is written on standard error as it comes, whatever else
// was asked for: a run with -f and no failure log would otherwise tell a failure only by its status.
class TerminalReport final : public ExecReport {
public:
    TerminalReport(std::FILE* out, std::FILE* err, bool drawn) : out_(out), err_(err), drawn_(drawn) {}

    void setCurrentAction(const std::string&) override {}
    void addSuccess(const std::string&) override {}
    bool addFailure(const std::string& line) override {
        tell(line);
        return true;
    }
    void logFailure(const std::string& line) override { tell(line); }
    void addStopLine(const std::string& line) override { tell(line); }
    bool tellsFailures() const override { return true; }
    void setProgressText(const std::string& text) override {
        if (!drawn_) return;
        writeError(out_, err_, "\r\033[K" + text);
    }
    // Drawn lines are cleared before the summary.
    void finish() {
        if (drawn_) writeError(out_, err_, "\r\033[K");
    }

private:
    // Above the progress line, which the next figures draw again.
    void tell(const std::string& line) {
        writeError(out_, err_, (drawn_ ? "\r\033[K" : "") + std::string("Folderpact: ") + line + "\n");
    }

    std::FILE* out_;
    std::FILE* err_;
    bool drawn_;
};

// The phases of the run as a terminal shows them, on the same redrawn line as the execution's progress.
class TerminalScreen final : public Screen {
public:
    TerminalScreen(std::FILE* out, std::FILE* err, bool drawn) : out_(out), err_(err), drawn_(drawn) {}
    void scanStarted(Side side) override { show(side == Side::R1 ? "Parcours de R1…" : "Parcours de R2…"); }
    void scanProgress(Side side, std::int64_t entries, const std::string& directory) override {
        if (drawn_) show(scanProgressLine(side, entries, directory, columnsOf(err_)).c_str());
    }
    void searchStarted(SearchKind kind) override {
        if (kind == SearchKind::Both) show("Recherche des actions…");
    }
    void executionStarted(int) override { show("Exécution…"); }

private:
    void show(const char* phase) {
        if (drawn_) writeError(out_, err_, "\r\033[K" + std::string(phase));
    }
    std::FILE* out_;
    std::FILE* err_;
    bool drawn_;
};

std::string secondsText(std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    std::string result = text;
    for (char& c : result)
        if (c == '.') c = ',';
    return result;
}

}  // namespace

std::string scanProgressLine(Side side, std::int64_t entries, const std::string& directory,
                             std::size_t columns) {
    std::string line = std::string(side == Side::R1 ? "Parcours de R1 : " : "Parcours de R2 : ") +
                       scanProgressText(entries, "");
    // The last column stays free: a line that reaches it wraps on some terminals.
    const std::size_t head = shownWidth(line);
    const std::size_t room = columns > head + 1 ? columns - head - 1 : 0;
    if (shownWidth(directory) <= room)
        line += directory;
    else if (room >= 2)
        line += "…" + std::string(lastCharacters(directory, room - 1));
    return line;
}

std::optional<int> conventions(const std::vector<std::string>& arguments, std::FILE* out) {
    switch (cmdline::convention(arguments)) {
        case cmdline::Convention::Help:
            std::fputs(cmdline::helpText().c_str(), out);
            return kExitOk;
        case cmdline::Convention::Version:
            print(out, texts::windowCaption());
            return kExitOk;
        case cmdline::Convention::None:
            break;
    }
    return std::nullopt;
}

namespace {

// What an undo reversed and what it could not, or that there was nothing to undo.
std::string undoLine(const UndoResult& undo) {
    if (!undo.found) return "Annulation : aucune exécution à annuler";
    std::string line = "Annulation : " + std::to_string(undo.undone) + " action(s) annulée(s), " +
                       std::to_string(undo.failures) + " en échec";
    if (undo.stopped) line += ", arrêtée avant la fin";
    return line;
}

// An undo alone planned and executed nothing: lines of empty lists would only mislead.
bool plannedOrExecuted(const Session& session) {
    const ExecutionCounts& counts = session.executionCounts();
    const ActionLists& lists = session.state().actions;
    for (std::size_t i = 0; i < 3; ++i)
        if (counts.done[i] > 0 || counts.failed[i] > 0) return true;
    return countOf(lists.actList1) > 0 || countOf(lists.actList2) > 0 || countOf(lists.actList3) > 0;
}

}  // namespace

std::vector<std::string> summaryLines(const Session& session, std::chrono::steady_clock::duration elapsed,
                                      int status) {
    const ExecutionCounts& counts = session.executionCounts();
    const ActionLists& lists = session.state().actions;
    const std::array<const act*, 3> planned = {lists.actList1, lists.actList2, lists.actList3};
    std::vector<std::string> lines = {"Folderpact : résumé du travail"};
    if (const std::optional<std::string>& profile = session.loadedProfile())
        lines.push_back("Profil : " + *profile +
                        (session.loadedFirstStored() ? " (le premier enregistré, aucun -p)" : ""));
    // "-undo -x" undoes the last run first, then makes a new one: the lines follow that order.
    if (session.lastUndo()) lines.push_back(undoLine(*session.lastUndo()));
    if (!session.lastUndo() || plannedOrExecuted(session)) {
        for (std::size_t i = 0; i < 3; ++i)
            lines.push_back("Liste " + std::to_string(i + 1) + " : " + std::to_string(countOf(planned[i])) +
                            " action(s) prévue(s), " + std::to_string(counts.done[i]) + " faite(s), " +
                            std::to_string(counts.failed[i]) + " en échec");
        lines.push_back("Données copiées : " + byteText(counts.copiedBytes));
    }
    lines.push_back("Durée : " + secondsText(elapsed));
    lines.push_back("Statut de sortie : " + std::to_string(status));
    return lines;
}

int runConsole(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
               bool progressOnTerminal) {
    if (arguments.empty()) {
        print(err, "Folderpact: pas d'affichage et aucune option : rien à faire.");
        return kExitOk;
    }
    static_assert(kExitUnusable == cmdline::kUnusableStatus);
    // Refused in the window's words as well: one rule for both front ends.
    if (const std::string refused = cmdline::refusal(arguments); !refused.empty()) {
        print(err, refused);
        return kExitUnusable;
    }
    const auto started = std::chrono::steady_clock::now();
    platform::catchStopSignals();
    CatalogueControls controls;
    UnattendedQuestions unused(nullptr, err);
    const cmdline::Flags flags = cmdline::parse(arguments).flags;
    PrintedPlan plan(out, flags.isCompute && !flags.isExecute);
    QuietProgress progress;
    TerminalReport report(out, err, progressOnTerminal);
    NoActionPages pages;
    TerminalScreen screen(out, err, progressOnTerminal);
    SignalPump pump;
    Session session({controls, unused, plan, progress, report, pages, screen, pump}, inStoreDir("fopa.ini"));
    session.setUnattended(true);
    session.selectFirstProfile();
    session.readCommandLine(arguments);
    if (const std::optional<std::string> profile = session.unknownProfile()) {
        print(err, "Folderpact: profil inconnu : " + *profile);
        return kExitUnusable;
    }
    const int ran = session.runCommandLine(true).value_or(kExitOk);
    report.finish();
    const bool bySignal = platform::stopSignal() != 0;
    const int status = bySignal ? kExitSignal : ran;
    for (const std::string& line : summaryLines(session, std::chrono::steady_clock::now() - started, status))
        print(out, line);
    return status;
}

}  // namespace fopa::cli
