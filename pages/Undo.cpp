#include "pages/Undo.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "pages/Journal.h"
#include "pages/Outcome.h"
#include "platform/Trash.h"

namespace fopa {

namespace {

using Kind = JournalRecord::Kind;
using platform::FileOps;
using platform::kOk;
using platform::OsError;

// Our reasons for refusing a reversal, beside the system's and the trash's.
inline constexpr OsError kErrChanged = -40;          // size or modification time differ from the run's
inline constexpr OsError kErrPlaceTaken = -41;       // something now stands where the file goes back
inline constexpr OsError kErrDeletedForGood = -42;   // deleted with the trash setting off
inline constexpr OsError kErrReplacedForGood = -43;  // replaced with the trash setting off
inline constexpr OsError kErrTrashedChanged = -44;   // the file in the trash is not the one the run sent

// A reason and the path it is about when that is not one the line names anyway.
struct Refusal {
    OsError error = kOk;
    std::string about;
};

std::string reasonText(const Refusal& refusal) {
    std::string text;
    switch (refusal.error) {
        case kErrChanged:
            text = "Le fichier a changé depuis l'exécution";
            break;
        case kErrPlaceTaken:
            text = "L'emplacement est occupé";
            break;
        case kErrDeletedForGood:
            text = "Le fichier a été supprimé sans passer par la corbeille";
            break;
        case kErrReplacedForGood:
            text = "Le fichier remplacé n'a pas été mis à la corbeille";
            break;
        case kErrTrashedChanged:
            text = "Le fichier de la corbeille a changé depuis l'exécution";
            break;
        default:
            text = platform::errorText(refusal.error);
    }
    if (!refusal.about.empty()) text += " \"" + refusal.about + "\"";
    return text;
}

const char* wordOf(Kind kind) {
    switch (kind) {
        case Kind::MakeDir:
            return "Création";
        case Kind::RemoveDir:
        case Kind::Delete:
            return "Suppression";
        case Kind::Copy:
            return "Copie";
        case Kind::Move:
            return "Déplacement";
        case Kind::MoveByCopy:
            return "Déplacement2";
    }
    return "";
}

bool hasTarget(Kind kind) {
    return kind == Kind::Copy || kind == Kind::Move || kind == Kind::MoveByCopy;
}

std::string namedPaths(const JournalRecord& record) {
    std::string text = "\"" + record.src + "\"";
    if (hasTarget(record.kind)) text += " \"" + record.dst + "\"";
    return text;
}

std::string undoLine(const JournalRecord& record) {
    return std::string("Annulation ") + wordOf(record.kind) + " " + namedPaths(record);
}

// ---- Checks ----

bool asTheRunLeftIt(const std::optional<platform::FileState>& state, const JournalRecord& record) {
    return state && state->isRegular && state->size == record.size && state->mtimeNs == record.mtimeNs;
}

// The paths of a record beneath the roots they were planned under: undo follows no link below them either.
platform::Place sourceOf(const JournalRecord& record) {
    return placeOf(record.src, record.srcRoot);
}
platform::Place targetOf(const JournalRecord& record) {
    return placeOf(record.dst, record.dstRoot);
}

// Why `path` cannot be reached, naming the link met on the way if that is the reason.
Refusal unreachable(const platform::Place& path, OsError why) {
    return {why, why == platform::kErrLinkMet ? platform::linkBelowRoot(path) : std::string()};
}

// The file the run produced at `path` is still the one it wrote.
Refusal checkResult(const platform::Place& path, const JournalRecord& record) {
    OsError why = ENOENT;
    const auto state = platform::fileState(path, &why);
    if (!state) return unreachable(path, why);
    if (!asTheRunLeftIt(state, record)) return {kErrChanged, {}};
    return {};
}

// Free: nothing there, and its directory reached without a link.
Refusal checkFree(const platform::Place& path) {
    OsError why = kOk;
    if (platform::fileState(path, &why)) return {kErrPlaceTaken, {}};
    if (why != ENOENT) return unreachable(path, why);
    return {};
}

// The trash still holds the file the run sent there. A deletion recorded the file's own state; a
// replacement recorded only where it went.
Refusal checkTrashed(const JournalRecord& record, bool compareState) {
    const std::string path = record.trashed.filePath();
    const auto state = platform::fileState(path);
    if (!state) return {platform::kErrTrashEntryGone, path};
    if (compareState && !asTheRunLeftIt(state, record)) return {kErrTrashedChanged, path};
    return {};
}

// ---- Reversals ----

class Reverser {
public:
    explicit Reverser(FileOps& ops) : ops_(ops) {}

    Refusal reverse(const JournalRecord& record) {
        switch (record.kind) {
            case Kind::MakeDir:
                return {ops_.RemoveDir(sourceOf(record)), {}};
            case Kind::RemoveDir:
                return recreateDirectory(record);
            case Kind::Copy:
                return removeCopy(record);
            case Kind::Delete:
                return bringBackDeleted(record);
            case Kind::Move:
            case Kind::MoveByCopy:
                return moveBack(record);
        }
        return {};
    }

private:
    Refusal recreateDirectory(const JournalRecord& record) {
        if (Refusal taken = checkFree(sourceOf(record)); taken.error != kOk) return taken;
        return {platform::createDirectoryAs(sourceOf(record), record.mode, 0), {}};
    }

    // The copy goes; what it replaced comes back from the trash in the same rename.
    Refusal removeCopy(const JournalRecord& record) {
        if (Refusal changed = checkResult(targetOf(record), record); changed.error != kOk) return changed;
        if (!record.replaced) return {platform::removeRegularFile(targetOf(record)), {}};
        // Removing the copy would leave nothing where the old file was: it stays, and the line says why.
        if (record.trashed.empty()) return {kErrReplacedForGood, {}};
        if (Refusal gone = checkTrashed(record, false); gone.error != kOk) return gone;
        return {platform::restoreFromTrashOver(record.trashed, targetOf(record)), record.trashed.filePath()};
    }

    Refusal bringBackDeleted(const JournalRecord& record) {
        if (record.trashed.empty()) return {kErrDeletedForGood, {}};
        if (Refusal gone = checkTrashed(record, true); gone.error != kOk) return gone;
        if (Refusal taken = checkFree(sourceOf(record)); taken.error != kOk) return taken;
        const OsError error = platform::restoreFromTrash(record.trashed, sourceOf(record));
        return {error, error == kOk ? std::string() : record.trashed.filePath()};
    }

    Refusal moveBack(const JournalRecord& record) {
        if (Refusal changed = checkResult(targetOf(record), record); changed.error != kOk) return changed;
        if (Refusal taken = checkFree(sourceOf(record)); taken.error != kOk) return taken;
        if (record.replaced && !record.trashed.empty())
            if (Refusal gone = checkTrashed(record, false); gone.error != kOk) return gone;
        OsError error = ops_.MoveFile(targetOf(record), sourceOf(record));
        if (error == EXDEV) error = moveBackByCopying(record);
        if (error != kOk) return {error, {}};
        if (!record.replaced) return {};
        // The file is back at its source; the target it had replaced comes back from the trash.
        if (record.trashed.empty()) return {kErrReplacedForGood, record.dst};
        return {platform::restoreFromTrash(record.trashed, targetOf(record)), record.trashed.filePath()};
    }

    // Across devices, as the run moved it: the moved file goes only once its copy has the source's name
    // (which is never taken from anyone), so that one whole copy always has a real name.
    OsError moveBackByCopying(const JournalRecord& record) {
        if (const OsError error = ops_.CheckDeletable(targetOf(record)); error != kOk) return error;
        std::unique_ptr<platform::StagedCopy> staged;
        if (const OsError error =
                ops_.StageCopy(targetOf(record), sourceOf(record), platform::Replace::No, nullptr, staged);
            error != kOk)
            return error;
        OsError error = ops_.FlushStaged(*staged);
        if (error == kOk) error = ops_.PlaceStaged(*staged);
        if (error == kOk) error = ops_.DeleteCopiedSource(*staged);
        return error;
    }

    FileOps& ops_;
};

class UndoRun {
public:
    UndoRun(JournalRun run, FileOps& ops, ExecReport& report, Pump& pump)
        : run_(std::move(run)), reverser_(ops), report_(report), pump_(pump) {}

    UndoResult run() {
        result_.found = true;
        result_.journal = run_.path;
        for (const int number : run_.unreadableLines)
            if (!failed("Ligne illisible dans le journal (ligne " + std::to_string(number) +
                        ") -> Annulation \"" + run_.path + "\""))
                return stopped();
        for (std::size_t i = run_.records.size(); i-- > 0;) {
            if (run_.recordUndone[i]) continue;
            // Between two reversals: what is undone is marked, the rest waits for the next undo.
            if (pump_.stopRequested()) {
                report_.addStopLine(stoppedLine(StoppedWork::Undo));
                return stopped();
            }
            if (!undo(i)) return stopped();
            pump_.pump();
        }
        restoreDirectoryTimes();
        if (const OsError error = markRunUndone(run_.path); error != kOk) journalFailure(error);
        return result_;
    }

private:
    bool undo(std::size_t index) {
        const JournalRecord& record = run_.records[index];
        report_.setCurrentAction("Annulation : " + std::string(wordOf(record.kind)) + " " +
                                 namedPaths(record));
        pump_.pump();
        const Refusal refusal = reverser_.reverse(record);
        if (refusal.error != kOk) return failed(reasonText(refusal) + " -> " + undoLine(record));
        report_.addSuccess("Opération réussie -> " + undoLine(record));
        if (record.kind == Kind::RemoveDir) recreated_.push_back(index);
        if (const OsError error = markRecordUndone(run_.path, index); error != kOk)
            return journalFailure(error);
        return true;
    }

    // A directory made again has its time back once everything that goes into it is in.
    void restoreDirectoryTimes() {
        for (const std::size_t index : recreated_) {
            const JournalRecord& record = run_.records[index];
            if (record.mtimeNs <= 0) continue;
            if (const OsError error = platform::setModificationTime(sourceOf(record), record.mtimeNs);
                error != kOk)
                failed(platform::errorText(error) + " -> " + undoLine(record));
        }
    }

    bool failed(const std::string& line) {
        ++result_.failures;
        return report_.addFailure(line);
    }

    // A journal that cannot take the marks: the undo itself went well, but a later undo could try again.
    bool journalFailure(OsError error) {
        return failed(platform::errorText(error) + " -> Journal \"" + run_.path + "\"");
    }

    UndoResult stopped() {
        result_.stopped = true;
        return result_;
    }

    JournalRun run_;
    Reverser reverser_;
    ExecReport& report_;
    Pump& pump_;
    UndoResult result_;
    std::vector<std::size_t> recreated_;  // the removed directories made again, by record
};

}  // namespace

UndoResult undoLastRun(const std::string& journalDir, FileOps& ops, ExecReport& report, Pump& pump) {
    auto run = latestRunNotUndone(journalDir);
    if (!run) {
        report.setCurrentAction(kNothingToUndoCaption);
        return {};
    }
    return UndoRun(std::move(*run), ops, report, pump).run();
}

}  // namespace fopa
