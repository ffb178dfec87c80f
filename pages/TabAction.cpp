#include "pages/TabAction.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "pages/Outcome.h"
#include "platform/Platform.h"

namespace fopa {

namespace {

using platform::FileOps;
using platform::kOk;
using platform::OsError;
using platform::Place;
using platform::Replace;
using platform::StagedCopy;

// ---- The texts of execution, by kind ----

struct Wording {
    const char* caption;  // lbActionEnCours, before the quoted paths
    const char* word;     // the operation named in success and failure lines
    bool withTarget;      // the line names dst after src
};

// Indexed by kind, ACT_MKDIR (0) to ACT_MOVE2 (5).
constexpr Wording kWordings[] = {
    {"Création du répertoire ", "Création", false},
    {"Suppression du répertoire ", "Suppression", false},
    {"Copie du fichier ", "Copie", true},
    {"Suppression du fichier ", "Suppression", false},
    {"Déplacement du fichier ", "Déplacement", true},
    {"Déplacement du fichier ", "Déplacement2", true},
};

const Wording& wordingOf(const act& entry) {
    return kWordings[entry.kind];
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// "src" or "src" "dst": the paths as success and failure lines name them.
std::string namedPaths(const act& entry) {
    std::string text = quoted(entry.src);
    if (wordingOf(entry).withTarget) text += " " + quoted(entry.dst);
    return text;
}

std::string caption(const act& entry) {
    std::string text = wordingOf(entry).caption + quoted(entry.src);
    if (wordingOf(entry).withTarget) text += " vers " + quoted(entry.dst);
    return text;
}

std::string successLine(const act& entry) {
    return std::string("Opération réussie -> ") + wordingOf(entry).word + " " + namedPaths(entry);
}

// What an operation ended with: the error and what the line must add to the system's reason.
struct Outcome {
    Outcome(OsError e = kOk) : error(e) {}  // NOLINT: most operations end with a bare error
    Outcome(OsError e, std::string d) : error(e), detail(std::move(d)) {}
    OsError error;
    std::string detail;
};

std::string failureLine(const act& entry, const Outcome& outcome) {
    return platform::errorText(outcome.error) + outcome.detail + " -> " + wordingOf(entry).word + " " +
           namedPaths(entry);
}

// An ACT_MOVE2 source with the read-only attribute: named as a plain move, with no system reason.
std::string readOnlyLine(const act& entry) {
    return "Fichier en lecture seule -> Déplacement " + namedPaths(entry);
}

// The places of an entry: each path with the length of its root's text.
Place sourceOf(const act& entry) {
    return entry.srcRoot == kNoRoot ? Place(entry.src) : Place(entry.src, entry.srcRoot);
}
Place targetOf(const act& entry) {
    return entry.dstRoot == kNoRoot ? Place(entry.dst) : Place(entry.dst, entry.dstRoot);
}

// A link met on the way is named in the line, so the user sees which directory was swapped.
Outcome namingTheLink(const act& entry, Outcome outcome) {
    if (outcome.error != platform::kErrLinkMet || !outcome.detail.empty()) return outcome;
    std::string link = platform::linkBelowRoot(sourceOf(entry));
    if (link.empty() && !entry.dst.empty()) link = platform::linkBelowRoot(targetOf(entry));
    if (!link.empty()) outcome.detail = " " + quoted(link);
    return outcome;
}

// One success line, or one failure line whose answer is the result.
bool reported(const act& entry, const Outcome& outcome, ExecReport& report) {
    if (outcome.error != kOk) return report.addFailure(failureLine(entry, namingTheLink(entry, outcome)));
    report.addSuccess(successLine(entry));
    return report.completed(entry);
}

// Asked before each operation, so the one under way always ends whole: the entries left are not attempted.
bool stopAsked(Pump& pump, ExecReport& report) {
    if (!pump.stopRequested()) return false;
    report.addStopLine(stoppedLine(StoppedWork::Execution));
    return true;
}

// ---- Lists 1 and 3 ----

struct DirectoryList {
    std::int32_t kind;
    OsError (FileOps::*operation)(const Place&);
    bool pumpBeforeOperation;  // removals show their caption before the call
};

bool runDirectoryList(const act* list, const DirectoryList& how, FileOps& ops, ExecReport& report,
                      Pump& pump) {
    bool goOn = true;
    for (const act* entry = list; entry && goOn;) {
        if (entry->kind == how.kind) {
            if (stopAsked(pump, report)) return false;
            report.setCurrentAction(caption(*entry));
            if (how.pumpBeforeOperation) pump.pump();
            goOn = reported(*entry, (ops.*how.operation)(sourceOf(*entry)), report);
        }
        entry = entry->next;
        pump.pump();
    }
    return goOn;
}

// ---- List 2 ----

// A target as the directory entry a copy or move writes: the identity of its directory and its name. Two
// spellings of one directory (a link, a doubled separator) give one key; so does nothing else.
struct TargetKey {
    platform::FileId dir;
    std::string name;  // the whole path when the directory could not be identified
    bool operator==(const TargetKey&) const = default;
};

struct TargetKeyHash {
    std::size_t operator()(const TargetKey& key) const {
        return platform::nameHash(key.name) ^ std::hash<std::uint64_t>{}(key.dir.inode * 31 + key.dir.device);
    }
};

class FileListRun {
public:
    FileListRun(FileOps& ops, ExecReport& report, Pump& pump) : ops_(ops), report_(report), pump_(pump) {
        progress_ = [this](std::uint64_t bytes) {
            showPosition(base_ + static_cast<std::int64_t>(bytes / 1024));
            pump_.pump();
            return kOk;
        };
    }
    FileListRun(const FileListRun&) = delete;  // the progress routine holds `this`
    FileListRun& operator=(const FileListRun&) = delete;

    bool run(const ActionLists& lists) {
        report_.setProgressMaximum(lists.copyTotalKB + 1);
        bool goOn = true;
        for (const act* entry = lists.actList2; entry && goOn;) {
            if (belongsToList(2, entry->kind)) {
                if (stopAsked(pump_, report_)) return false;
                report_.setCurrentAction(caption(*entry));
                pump_.pump();
                goOn = execute(*entry);
            }
            entry = entry->next;
            pump_.pump();
        }
        return goOn;
    }

private:
    // The kinds in the order they are tested; an entry matches one at most.
    bool execute(const act& entry) {
        if (entry.kind == ACT_MOVE2) return moveByCopying(entry);
        if (entry.kind == ACT_COPY) return copy(entry);
        if (entry.kind == ACT_DEL) return reported(entry, ops_.DeleteFile(sourceOf(entry)), report_);
        return move(entry);  // ACT_MOVE, the one kind of the list left
    }

    bool copy(const act& entry) {
        startCopy();
        Outcome outcome = clashOf(entry);
        if (outcome.error == kOk) outcome = copyInPlace(entry);
        base_ = position_;  // a failed copy moves the base up too
        return finished(entry, outcome);
    }

    bool moveByCopying(const act& entry) {
        if (ops_.FileIsReadOnly(sourceOf(entry))) return report_.addFailure(readOnlyLine(entry));
        startCopy();
        Outcome outcome = clashOf(entry);
        if (outcome.error == kOk) outcome = moveThroughCopy(entry, Replace::Yes);
        return finished(entry, outcome);  // the base stays: moves are not part of copyTotalKB
    }

    bool move(const act& entry) {
        Outcome outcome = clashOf(entry);
        if (outcome.error == kOk) outcome = ops_.MoveFile(sourceOf(entry), targetOf(entry));
        // Another device after all (a bind mount, a plan made before a mount): move by copying, and since
        // a rename never replaces, neither does this.
        if (outcome.error == EXDEV) {
            startCopy();
            outcome = moveThroughCopy(entry, Replace::No);
        }
        return finished(entry, outcome);
    }

    Outcome copyInPlace(const act& entry) {
        std::unique_ptr<StagedCopy> staged;
        if (const OsError error =
                ops_.StageCopy(sourceOf(entry), targetOf(entry), Replace::Yes, progress_, staged);
            error != kOk)
            return leftBehind(error, staged);
        if (const OsError error = ops_.PlaceStaged(*staged); error != kOk) return leftBehind(error, staged);
        return kOk;
    }

    // The source goes only once its copy is on the disk under the target's name: at every instant one whole
    // copy has a real name. The error is that of the failing step, taken before any clean-up.
    Outcome moveThroughCopy(const act& entry, Replace replace) {
        if (const OsError error = ops_.CheckDeletable(sourceOf(entry)); error != kOk) return error;
        std::unique_ptr<StagedCopy> staged;
        if (const OsError error =
                ops_.StageCopy(sourceOf(entry), targetOf(entry), replace, progress_, staged);
            error != kOk)
            return leftBehind(error, staged);
        OsError error = ops_.FlushStaged(*staged);
        if (error == kOk) error = ops_.PlaceStaged(*staged);
        if (error == kOk) error = ops_.DeleteCopiedSource(*staged);
        if (error == kOk) return kOk;
        if (staged->placed()) return {error, kInBothPlaces};
        return leftBehind(error, staged);
    }

    // A copy that did not take its place is dropped; a hidden file that cannot go is named in the line.
    static Outcome leftBehind(OsError error, std::unique_ptr<StagedCopy>& staged) {
        if (!staged || staged->drop() == kOk) return error;
        const std::string temporary = staged->temporaryPath();
        if (temporary.empty()) return error;
        return {error, ", fichier temporaire laissé " + quoted(temporary)};
    }

    static constexpr const char* kInBothPlaces = ", le fichier est maintenant à la source et à la cible";

    // Two entries writing one file from different sources would leave whichever came last: the second
    // fails instead.
    OsError clashOf(const act& entry) {
        if (writtenFrom_.empty()) return kOk;
        const auto it = writtenFrom_.find(keyOf(entry.dst));
        if (it == writtenFrom_.end() || platform::sameName(it->second, entry.src)) return kOk;
        return platform::kErrTargetWritten;
    }

    bool finished(const act& entry, const Outcome& outcome) {
        if (outcome.error == kOk) writtenFrom_[keyOf(entry.dst)] = entry.src;
        return reported(entry, outcome, report_);
    }

    // Directories are identified once per run: a plan writes many files into each.
    TargetKey keyOf(const std::string& target) {
        const std::size_t slash = target.rfind(platform::kSep);
        if (slash == std::string::npos) return {{}, target};
        const std::string dir = target.substr(0, slash);
        auto it = dirIds_.find(dir);
        // "/." names the directory a link leads to, not the link.
        if (it == dirIds_.end())
            it = dirIds_.emplace(dir, platform::fileId(dir + platform::kSep + ".")).first;
        if (!it->second) return {{}, target};
        return {*it->second, target.substr(slash + 1)};
    }

    // A copy starts the bar at the copy base, whatever an earlier move left on it.
    void startCopy() { showPosition(base_); }

    void showPosition(std::int64_t position) {
        position_ = position;
        report_.setProgressPosition(position);
    }

    FileOps& ops_;
    ExecReport& report_;
    Pump& pump_;
    platform::CopyProgress progress_;
    std::int64_t base_ = 0;      // kilobytes of the finished copies (the bar's Tag)
    std::int64_t position_ = 0;  // where the bar was last put
    std::unordered_map<TargetKey, std::string, TargetKeyHash> writtenFrom_;  // target -> its source
    std::unordered_map<std::string, std::optional<platform::FileId>> dirIds_;
};

// ---- The action pages ----

// Indexed by kind, like kWordings: six characters, so that the paths line up in a fixed-width font.
constexpr const char* kPagePrefixes[] = {"MKDIR ", "RMDIR ", "COPY  ", "DEL   ", "MOVE  ", "MOVE  "};

void fillPage(int page, const act* list, ActionPages& pages, Pump& pump) {
    pages.setCount(page, countCaption(list));
    for (const act* entry = list; entry; entry = entry->next) {
        if (belongsToList(page, entry->kind)) pages.addLine(page, pageLine(page, *entry));
        pump.pump();
    }
}

}  // namespace

std::string askContinueMessage(const std::string& line) {
    return "Une erreur est survenue :\r\n" + line +
           "\r\n\r\n"
           "\tVoulez-vous continuer ?\r\n"
           "\t- Oui : vous continuez jusqu'à la prochaine erreur.\r\n"
           "\t- Non : vous arrêtez tout ici.\r\n"
           "\t- Oui Pour Tout : vous continuez en passant toutes les erreurs.";
}

bool belongsToList(int list, std::int32_t kind) {
    switch (list) {
        case 1:
            return kind == ACT_MKDIR;
        case 2:
            return kind == ACT_COPY || kind == ACT_DEL || kind == ACT_MOVE || kind == ACT_MOVE2;
        case 3:
            return kind == ACT_RMDIR;
        default:
            return false;
    }
}

bool runActList1(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    return runDirectoryList(lists.actList1, {ACT_MKDIR, &FileOps::CreateDir, false}, ops, report, pump);
}

bool runActList2(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    return FileListRun(ops, report, pump).run(lists);
}

bool runActList3(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    return runDirectoryList(lists.actList3, {ACT_RMDIR, &FileOps::RemoveDir, true}, ops, report, pump);
}

bool runAll(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    return runActList1(lists, ops, report, pump) && runActList2(lists, ops, report, pump) &&
           runActList3(lists, ops, report, pump);
}

std::string pageLine(int list, const act& entry) {
    if (!belongsToList(list, entry.kind)) return {};
    std::string line = kPagePrefixes[entry.kind] + entry.src;
    if (list == 2) line += " " + entry.dst;  // a deletion's line ends with the blank before its empty dst
    return line;
}

std::string countCaption(const act* list) {
    return std::to_string(countOf(list));
}

void showActionPages(RefreshFlags& flags, const ActionLists& lists, ActionPages& pages, Pump& pump) {
    if (flags.dirActions) fillPage(1, lists.actList1, pages, pump);
    if (flags.fileActions) fillPage(2, lists.actList2, pages, pump);
    if (flags.dirActions) fillPage(3, lists.actList3, pages, pump);
    flags = {};
}

void refreshActionPages(RefreshFlags& flags, const ActionLists& lists, ActionPages& pages, Pump& pump) {
    flags = {true, true};
    for (int page = 1; page <= 3; ++page)
        pages.clearLines(page);
    showActionPages(flags, lists, pages, pump);
}

}  // namespace fopa
