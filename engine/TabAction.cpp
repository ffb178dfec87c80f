#include "engine/TabAction.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Parallel.h"
#include "engine/Outcome.h"
#include "engine/SideBySide.h"
#include "platform/Platform.h"
#include "platform/Trash.h"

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

// What an operation ended with: the error and what the line must add to the system's reason; and, for a
// copy that took its place, the source's extended attributes it could not be given.
struct Outcome {
    Outcome(OsError e = kOk) : error(e) {}  // NOLINT: most operations end with a bare error
    Outcome(OsError e, std::string d) : error(e), detail(std::move(d)) {}
    OsError error;
    std::string detail;
    std::vector<std::string> attributesNotKept;
};

std::string failureLine(const act& entry, const Outcome& outcome) {
    return platform::errorText(outcome.error) + outcome.detail + " -> " + wordingOf(entry).word + " " +
           namedPaths(entry);
}

// A copy in place but poorer than its source: a failure line of its own, after the line of the operation.
std::string notKeptLine(const act& entry, const Outcome& outcome) {
    std::string names;
    for (const std::string& name : outcome.attributesNotKept)
        names += (names.empty() ? "" : ", ") + name;
    return "Attributs étendus non copiés : " + names + " -> " + wordingOf(entry).word + " " +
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
// The root of `path` (its first `root` bytes) when it is no longer the directory its scan walked.
std::string changedRoot(const std::string& path, std::uint32_t root) {
    if (root == kNoRoot || root == 0) return {};
    std::string text = path.substr(0, root);
    return platform::rootChangedSinceScan(text) ? text : std::string();
}

Outcome namingTheRoot(const act& entry, Outcome outcome) {
    std::string root = changedRoot(entry.src, entry.srcRoot);
    if (root.empty() && !entry.dst.empty()) root = changedRoot(entry.dst, entry.dstRoot);
    if (!root.empty()) outcome.detail = " " + quoted(root);
    return outcome;
}

Outcome namingTheLink(const act& entry, Outcome outcome) {
    if (outcome.error == platform::kErrRootChanged && outcome.detail.empty())
        return namingTheRoot(entry, outcome);
    if (outcome.error != platform::kErrLinkMet || !outcome.detail.empty()) return outcome;
    std::string link = platform::linkBelowRoot(sourceOf(entry));
    if (link.empty() && !entry.dst.empty()) link = platform::linkBelowRoot(targetOf(entry));
    if (!link.empty()) outcome.detail = " " + quoted(link);
    return outcome;
}

// A failure line, asked about or only logged: once the run is ending (a No, a stop), nothing more is asked.
bool failed(const std::string& line, ExecReport& report, bool ask) {
    if (ask) return report.addFailure(line);
    report.logFailure(line);
    return true;
}

// One success line, or one failure line whose answer is the result; then the attributes a copy could not
// keep, asked about unless the run is ending already.
bool reported(const act& entry, const Outcome& outcome, ExecReport& report, bool ask) {
    bool goOn = true;
    if (outcome.error != kOk) {
        goOn = failed(failureLine(entry, namingTheLink(entry, outcome)), report, ask);
    } else {
        report.addSuccess(successLine(entry));
        goOn = report.completed(entry);
    }
    if (outcome.attributesNotKept.empty()) return goOn;
    return failed(notKeptLine(entry, outcome), report, ask && goOn) && goOn;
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
            if (!report.starting(*entry)) return false;
            // A directory made inside a trash would be written where the scan saw nothing.
            const Outcome outcome = how.kind == ACT_MKDIR && platform::insideTrash(entry->src, entry->srcRoot)
                                        ? Outcome(platform::kErrInTrash)
                                        : (ops.*how.operation)(sourceOf(*entry));
            // A stop asked during the operation: its failure is only logged, the stop line follows.
            goOn = reported(*entry, outcome, report, !pump.stopRequested());
        }
        entry = entry->next;
        pump.pump();
    }
    return goOn;
}

// ---- List 2 ----

// A target as the directory entry a copy or move writes: the identity of its directory and its name. Two
// spellings of one directory (a link, a doubled separator) give one key; so does nothing else.
// What carrying out one entry of list 2 gave: its outcome, and what the result bar must show for it.
struct Done {
    Outcome outcome;
    bool readOnly = false;     // an ACT_MOVE2 refused for its read-only source: a line of its own
    bool copyStarted = false;  // a copy began: the bar was put at the copy base
    bool notStarted = false;   // the journal could not record it: not attempted, the run ends
    bool progressed = false;   // the copy reported its bytes at least once
    std::uint64_t bytes = 0;   // the last bytes it reported
};

// Carries out the entries of list 2 without reporting anything, so that several may run side by side.
class Performer {
public:
    explicit Performer(FileOps& ops) : ops_(ops) {}

    // The kinds in the order they are tested; an entry matches one at most. `clash` is the entry's clash
    // with an earlier target of the run, checked where the entry's kind checks it. `copyStarts` is called
    // as a copy begins, `progress` as it goes.
    Done perform(const act& entry, const Outcome& clash, const platform::CopyProgress& progress,
                 const std::function<void()>& copyStarts) const {
        Done done;
        const auto started = [&] {
            done.copyStarted = true;
            if (copyStarts) copyStarts();
        };
        const platform::CopyProgress watched = [&](std::uint64_t bytes) {
            done.progressed = true;
            done.bytes = bytes;
            return progress ? progress(bytes) : kOk;
        };
        if (entry.kind == ACT_MOVE2) {
            if (ops_.FileIsReadOnly(sourceOf(entry))) {
                done.readOnly = true;
                return done;
            }
            started();
            done.outcome = clash.error != kOk ? clash : moveThroughCopy(entry, Replace::Yes, watched);
        } else if (entry.kind == ACT_COPY) {
            started();
            done.outcome = clash.error != kOk ? clash : copyInPlace(entry, watched);
        } else if (entry.kind == ACT_DEL) {
            const Outcome refused = twinChanged(entry);
            done.outcome = refused.error != kOk ? refused : Outcome(ops_.RemoveFile(sourceOf(entry)));
        } else {  // ACT_MOVE, the one kind of the list left
            const Outcome refused = clash.error != kOk ? clash : twinChanged(entry);
            done.outcome =
                refused.error != kOk ? refused : Outcome(ops_.RenameFile(sourceOf(entry), targetOf(entry)));
            // Another device after all (a bind mount, a plan made before a mount): move by copying, and
            // since a rename never replaces, neither does this.
            if (done.outcome.error == EXDEV) {
                started();
                done.outcome = moveThroughCopy(entry, Replace::No, watched);
            }
        }
        return done;
    }

private:
    // A rename standing for a copy holds only while its source is the very twin the search compared; a
    // duplicate's deletion only while the file is the one whose digest was read.
    static Outcome twinChanged(const act& entry) {
        if (!entry.twin) return kOk;
        const auto state = platform::fileState(sourceOf(entry));
        if (!state) return kOk;  // the rename itself says why
        const bool same = state->id == entry.twin->id && state->ctimeNs == entry.twin->ctimeNs;
        return same ? kOk : platform::kErrSourceChanged;
    }

    Outcome copyInPlace(const act& entry, const platform::CopyProgress& progress) const {
        std::unique_ptr<StagedCopy> staged;
        if (const OsError error =
                ops_.StageCopy(sourceOf(entry), targetOf(entry), Replace::Yes, progress, staged);
            error != kOk)
            return leftBehind(error, staged);
        // The one place where a target is replaced by a copy.
        if (const OsError error = ops_.PlaceStaged(*staged); error != kOk) return leftBehind(error, staged);
        return withAttributesNotKept(kOk, *staged);
    }

    // The source goes only once its copy is on the disk under the target's name: at every instant one whole
    // copy has a real name. The error is that of the failing step, taken before any clean-up.
    Outcome moveThroughCopy(const act& entry, Replace replace, const platform::CopyProgress& progress) const {
        if (const OsError error = ops_.CheckDeletable(sourceOf(entry)); error != kOk) return error;
        std::unique_ptr<StagedCopy> staged;
        if (const OsError error = ops_.StageCopy(sourceOf(entry), targetOf(entry), replace, progress, staged);
            error != kOk)
            return leftBehind(error, staged);
        OsError error = ops_.FlushStaged(*staged);
        if (error == kOk) error = ops_.PlaceStaged(*staged);
        if (error == kOk) error = ops_.DeleteCopiedSource(*staged);
        if (error == kOk) return withAttributesNotKept(kOk, *staged);
        if (staged->placed()) return withAttributesNotKept({error, kInBothPlaces}, *staged);
        return leftBehind(error, staged);
    }

    static Outcome withAttributesNotKept(Outcome outcome, const StagedCopy& placed) {
        outcome.attributesNotKept = placed.attributesNotKept();
        return outcome;
    }

    // A copy that did not take its place is dropped; a hidden file that cannot go is named in the line.
    static Outcome leftBehind(OsError error, std::unique_ptr<StagedCopy>& staged) {
        if (!staged || staged->drop() == kOk) return error;
        const std::string temporary = staged->temporaryPath();
        if (temporary.empty()) return error;
        return {error, ", fichier temporaire laissé " + quoted(temporary)};
    }

    static constexpr const char* kInBothPlaces = ", le fichier est maintenant à la source et à la cible";

    FileOps& ops_;
};

// Copies bigger than one chunk of the copy run alone, on the calling thread, so that the bar follows them.
constexpr std::int64_t kSmallCopy = std::int64_t{1} << 20;
// At most this many entries run at once, and at most kWindow are done but not yet reported.
constexpr unsigned kMaxWorkers = 8;
constexpr std::size_t kWindowPerWorker = 8;

bool copiesData(const act& entry) {
    return entry.kind == ACT_COPY || entry.kind == ACT_MOVE2 || entry.kind == ACT_MOVE;
}

class FileListRun {
public:
    FileListRun(FileOps& ops, ExecReport& report, Pump& pump)
        : ops_(ops), report_(report), pump_(pump), performer_(ops) {
        // A stop asked during a big copy drops it at the next chunk (the target untouched): waiting for the
        // whole of a file of gigabytes is no stop at all.
        progress_ = [this](std::uint64_t bytes) -> OsError {
            showPosition(base_ + static_cast<std::int64_t>(bytes / 1024));
            pump_.pump();
            if (!pump_.stopRequested()) return kOk;
            report_.setCurrentAction(kStoppingCaption);
            return ECANCELED;
        };
    }
    FileListRun(const FileListRun&) = delete;  // the progress routine holds `this`
    FileListRun& operator=(const FileListRun&) = delete;

    bool run(const ActionLists& lists, unsigned workers) {
        report_.setProgressMaximum(lists.copyTotalKB + 1);
        if (workers > 1 && ops_.ThreadSafe() && belongingMoreThanOnce(lists.actList2))
            return runSideBySide(lists, workers);
        bool goOn = true;
        for (const act* entry = lists.actList2; entry && goOn;) {
            if (belongsToList(2, entry->kind)) {
                if (stopAsked(pump_, report_)) return false;
                goOn = runHere(*entry);
            }
            entry = entry->next;
            pump_.pump();
        }
        return goOn;
    }

private:
    static bool belongingMoreThanOnce(const act* list) {
        int count = 0;
        for (; list && count < 2; list = list->next)
            if (belongsToList(2, list->kind)) ++count;
        return count > 1;
    }

    // One entry on the calling thread, its bar followed as it goes.
    bool runHere(const act& entry) {
        report_.setCurrentAction(caption(entry));
        pump_.pump();
        if (!report_.starting(entry)) return false;
        const Done done = performer_.perform(entry, clashOf(entry), progress_, [this] { startCopy(); });
        if (entry.kind == ACT_COPY) base_ = position_;  // a failed copy moves the base up too
        recordWritten(entry, done);
        const bool goOn = reportedDone(entry, done, !pump_.stopRequested());
        // A copy the stop dropped halfway: the run ends here, with the stop's line after the copy's.
        if (done.outcome.error == ECANCELED && pump_.stopRequested()) {
            report_.addStopLine(stoppedLine(StoppedWork::Execution));
            return false;
        }
        return goOn;
    }

    bool reportedDone(const act& entry, const Done& done, bool ask) {
        if (done.readOnly) return failed(readOnlyLine(entry), report_, ask);
        return reported(entry, done.outcome, report_, ask);
    }

    // ---- Side by side ----

    // An entry handed to the workers, until its line is written.
    struct Slot {
        const act* entry;
        Outcome clash;
        Touched touched;
        Done done;
    };

    // Entries are handed out in list order; one waits while it touches a path (or a directory above or
    // below it) that a running entry touches, so entries on one path keep their order. Lines are written in
    // list order from this thread. Once an entry has failed, no new one starts: the running ones finish,
    // then the failure is reported (and its prompt answered) in its turn.
    bool runSideBySide(const ActionLists& lists, unsigned workers) {
        workers = std::min(workers, kMaxWorkers);
        SideBySide<Slot> pool(pump_, workers, workers * kWindowPerWorker, sideBySideHooks());
        bool goOn = true;
        for (const act* entry = lists.actList2; entry && goOn; entry = entry->next) {
            if (!belongsToList(2, entry->kind)) continue;
            Touched touched = touchedBy(*entry);
            goOn = pool.makeRoomFor([&](const Slot& running) { return touchBoth(running.touched, touched); });
            if (!goOn) break;
            // A stop starts nothing more: the entries under way finish and get their lines first, with no
            // question about their failures.
            if (pump_.stopRequested()) {
                pool.finishWithoutAsking();
                pool.stop();
                report_.addStopLine(stoppedLine(StoppedWork::Execution));
                return false;
            }
            if (copiesData(*entry) && entry->size > kSmallCopy) {
                goOn = pool.drain() && runHere(*entry);
                pump_.pump();
                continue;
            }
            // What could not be taken back after a No waits until everything before it has ended well.
            if (!mayRunAhead(*entry)) {
                goOn = pool.drain();
                if (!goOn) break;
            }
            // The caption names the entry that starts last: the operation in progress.
            report_.setCurrentAction(caption(*entry));
            pump_.pump();
            pool.handOut(Slot{entry, clashOf(*entry), std::move(touched), {}});
        }
        const bool rest = pool.drain();
        pool.stop();
        return goOn && rest;
    }

    // An entry may start while earlier ones are still under way only when, should one of those fail and the
    // answer be No, it can be taken back exactly: always where the trash keeps what it destroys, or when no
    // failure can be answered No; else not a deletion, nor a copy or move over an existing file.
    bool mayRunAhead(const act& entry) const {
        if (ops_.KeepsWhatItDestroys() || !report_.mayAnswerNo()) return true;
        if (entry.kind == ACT_DEL) return false;
        return entry.dst.empty() || !platform::fileState(targetOf(entry)).has_value();
    }

    SideBySide<Slot>::Hooks sideBySideHooks() {
        return {
            .perform =
                [this](Slot& slot) {
                    slot.done.notStarted = !report_.starting(*slot.entry);
                    if (!slot.done.notStarted)
                        slot.done = performer_.perform(*slot.entry, slot.clash, nullptr, nullptr);
                },
            // Its target counts as written from then on.
            .finished = [this](Slot& slot) { recordWritten(*slot.entry, slot.done); },
            .failing =
                [](const Slot& slot) {
                    const Outcome& outcome = slot.done.outcome;
                    return slot.done.notStarted || slot.done.readOnly || outcome.error != kOk ||
                           !outcome.attributesNotKept.empty();
                },
            .report = [this](const Slot& slot, bool ask) { return reportSlot(slot, ask); },
        };
    }

    // The bar as it would have moved for the entry, and its line. Once the run is ending (a stop asked
    // meanwhile, or no question wanted) a failure is not asked about.
    bool reportSlot(const Slot& slot, bool ask) {
        if (slot.done.notStarted) return false;  // the run ends there: the journal tells why
        const act& entry = *slot.entry;
        if (slot.done.copyStarted) startCopy();
        if (slot.done.progressed) showPosition(base_ + static_cast<std::int64_t>(slot.done.bytes / 1024));
        if (entry.kind == ACT_COPY) base_ = position_;
        return reportedDone(entry, slot.done, ask && !pump_.stopRequested());
    }

    Touched touchedBy(const act& entry) {
        Touched touched{entry.src, entry.dst, {entryKeys_.of(entry.src)}};
        if (!entry.dst.empty()) touched.keys.push_back(entryKeys_.of(entry.dst));
        return touched;
    }

    // ---- Clashes ----

    // Two entries writing one file from different sources would leave whichever came last: the second
    // fails instead.
    Outcome clashOf(const act& entry) {
        if (!entry.dst.empty() && platform::insideTrash(entry.dst, entry.dstRoot))
            return platform::kErrInTrash;
        if (writtenFrom_.empty() || entry.dst.empty()) return kOk;
        const auto it = writtenFrom_.find(entryKeys_.of(entry.dst));
        if (it == writtenFrom_.end() || platform::sameName(it->second, entry.src)) return kOk;
        return platform::kErrTargetWritten;
    }

    void recordWritten(const act& entry, const Done& done) {
        if (!done.readOnly && done.outcome.error == kOk && !entry.dst.empty())
            writtenFrom_[entryKeys_.of(entry.dst)] = entry.src;
    }

    // ---- The bar ----

    // A copy starts the bar at the copy base, whatever an earlier move left on it.
    void startCopy() { showPosition(base_); }

    void showPosition(std::int64_t position) {
        position_ = position;
        report_.setProgressPosition(position);
    }

    FileOps& ops_;
    ExecReport& report_;
    Pump& pump_;
    Performer performer_;
    platform::CopyProgress progress_;
    std::int64_t base_ = 0;      // kilobytes of the finished copies (the bar's Tag)
    std::int64_t position_ = 0;  // where the bar was last put
    std::unordered_map<EntryKey, std::string, EntryKeyHash> writtenFrom_;  // target -> its source
    EntryKeys entryKeys_;
};

// ---- The action pages ----

// Indexed by kind, like kWordings: six characters, so that the paths line up in a fixed-width font.
constexpr const char* kPagePrefixes[] = {"MKDIR ", "RMDIR ", "COPY  ", "DEL   ", "MOVE  ", "MOVE  "};

void fillPage(int page, const act* list, ActionPages& pages, Pump& pump) {
    pages.setCount(page, countCaption(list));
    pages.setSummary(page, kindSummary(page, list));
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

unsigned defaultExecutionWorkers() {
    return std::min(defaultWorkers(), kMaxWorkers);
}

bool runActList1(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    const RunScope scope(ops);
    return runDirectoryList(lists.actList1, {ACT_MKDIR, &FileOps::CreateDir, false}, ops, report, pump);
}

bool runActList2(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump, unsigned workers) {
    const RunScope scope(ops);
    return FileListRun(ops, report, pump).run(lists, workers);
}

bool runActList2(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    return runActList2(lists, ops, report, pump, defaultExecutionWorkers());
}

bool runActList3(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    const RunScope scope(ops);
    return runDirectoryList(lists.actList3, {ACT_RMDIR, &FileOps::RemoveDir, true}, ops, report, pump);
}

bool runAll(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump, unsigned workers) {
    const RunScope scope(ops);
    return runActList1(lists, ops, report, pump) && runActList2(lists, ops, report, pump, workers) &&
           runActList3(lists, ops, report, pump);
}

bool runAll(const ActionLists& lists, FileOps& ops, ExecReport& report, Pump& pump) {
    return runAll(lists, ops, report, pump, defaultExecutionWorkers());
}

std::string pageLine(int list, const act& entry) {
    if (!belongsToList(list, entry.kind)) return {};
    std::string line = kPagePrefixes[entry.kind] + entry.src;
    if (list == 2) line += " " + entry.dst;  // a deletion's line ends with the blank before its empty dst
    return line;
}

std::string kindSummary(int list, const act* head) {
    std::int64_t copies = 0, deletions = 0, moves = 0, others = 0, bytes = 0;
    for (const act* entry = head; entry; entry = entry->next) {
        if (!belongsToList(list, entry->kind)) continue;
        if (entry->kind == ACT_COPY) {
            ++copies;
            bytes += entry->size;
        } else if (entry->kind == ACT_DEL) {
            ++deletions;
        } else if (entry->kind == ACT_MOVE || entry->kind == ACT_MOVE2) {
            ++moves;
        } else {
            ++others;
        }
    }
    if (list == 1) return "Créations : " + std::to_string(others);
    if (list == 3) return "Suppressions : " + std::to_string(others);
    return "Copies : " + std::to_string(copies) + " (" + byteText(bytes) +
           ") - Suppressions : " + std::to_string(deletions) + " - Déplacements : " + std::to_string(moves);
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
