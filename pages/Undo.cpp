#include "pages/Undo.h"

#include <cerrno>
#include <map>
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
inline constexpr OsError kErrUnknownEffect = -45;  // an action under way at a crash left a state not its own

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
        case kErrUnknownEffect:
            text = "Opération interrompue : ce qu'elle a fait ne peut pas être établi";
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

// ---- Actions under way when the run ended ----

// What an action that has an intent and no record did, as the tree shows it now: nothing (its paths hold
// what they held before it), what a record would say (reversed as one), or a state that proves neither.
struct Finding {
    enum class What { Nothing, Record, Unknown };
    What what = What::Nothing;
    JournalRecord record;             // Record: what to reverse
    platform::TrashEntry secondName;  // Nothing: a trash name the file got while it stayed in place
    Refusal why;                      // Unknown
};

bool sameFile(const SeenFile& now, const SeenFile& before) {
    return now.present() && before.present() && now.state->id == before.state->id;
}

// A copy of `source` as the run makes one: a regular file of its size and time that is another file.
bool copyOf(const SeenFile& now, const SeenFile& source) {
    return now.present() && source.present() && now.state->isRegular &&
           now.state->size == source.state->size && now.state->mtimeNs == source.state->mtimeNs &&
           now.state->id != source.state->id;
}

class Examiner {
public:
    Examiner(const JournalRecord& planned, const JournalIntent& intent)
        : planned_(planned), intent_(intent) {}

    Finding examine() const {
        if (!intent_.src.known || !intent_.dst.known) return unknown();
        switch (planned_.kind) {
            case Kind::MakeDir:
                return madeDirectory();
            case Kind::RemoveDir:
                return removedDirectory();
            case Kind::Delete:
                return deleted();
            case Kind::Copy:
            case Kind::MoveByCopy:
                return copied();
            case Kind::Move:
                return moved();
        }
        return unknown();
    }

private:
    Finding madeDirectory() const {
        // A place already taken made the creation fail.
        if (intent_.src.present()) return nothing();
        const SeenFile now = seenAt(source());
        if (!now.present()) return now.known ? nothing() : unknown();
        if (!now.state->isDirectory) return unknown();
        return asRecord(planned_);
    }

    Finding removedDirectory() const {
        if (!intent_.src.present() || !intent_.src.state->isDirectory) return nothing();
        const SeenFile now = seenAt(source());
        if (sameFile(now, intent_.src)) return nothing();
        if (!now.known) return unknown();
        // Gone: made again as it was (a place taken since is refused by the reversal).
        JournalRecord record = planned_;
        record.mode = intent_.src.state->mode;
        record.mtimeNs = intent_.src.state->mtimeNs;
        return asRecord(record);
    }

    Finding deleted() const {
        if (!intent_.src.present()) return nothing();
        const SeenFile now = seenAt(source());
        if (sameFile(now, intent_.src)) return nothing();
        if (!now.known) return unknown();
        JournalRecord record = planned_;
        record.size = intent_.src.state->size;
        record.mtimeNs = intent_.src.state->mtimeNs;
        if (intent_.trash) {
            const auto entry = platform::findInTrash(source(), intent_.src.state->id);
            if (!entry) return now.present() ? unknown() : refused({platform::kErrTrashEntryGone, {}});
            record.trashed = *entry;
        } else if (now.present()) {
            return unknown();
        }
        return asRecord(record);  // with the trash off, the reversal says the file is gone for good
    }

    // A copy, or a move by copying that replaces its target: the target is the copy once it is placed; the
    // source of a move goes only after that.
    Finding copied() const {
        if (!intent_.src.present()) return nothing();
        const SeenFile target = seenAt(this->target());
        if (!target.known) return unknown();
        const SeenFile& before = intent_.dst;
        if (sameFile(target, before)) return nothingButASecondName();
        if (!before.present() && !target.present()) return nothing();
        if (!target.present()) return oldTargetInTheTrash();
        if (!copyOf(target, intent_.src)) return refused({kErrChanged, {}});
        JournalRecord record = planned_;
        if (planned_.kind == Kind::MoveByCopy && sameFile(seenAt(source()), intent_.src))
            record.kind = Kind::Copy;  // placed, and its source not deleted yet: only the copy goes
        record.size = target.state->size;
        record.mtimeNs = target.state->mtimeNs;
        record.replaced = before.present();
        if (record.replaced && intent_.trash) {
            const auto entry = platform::findInTrash(this->target(), before.state->id);
            if (!entry) return refused({platform::kErrTrashEntryGone, {}});
            record.trashed = *entry;
        }
        return asRecord(record);
    }

    // A rename never replaces; across devices the move copies, places, then deletes its source.
    Finding moved() const {
        if (!intent_.src.present()) return nothing();
        const SeenFile source = seenAt(this->source());
        const SeenFile target = seenAt(this->target());
        if (!source.known || !target.known) return unknown();
        const bool arrived =
            sameFile(target, intent_.src) || (copyOf(target, intent_.src) && !intent_.dst.present());
        if (sameFile(source, intent_.src) && !arrived) return nothing();
        if (!arrived) return unknown();
        JournalRecord record = planned_;
        if (sameFile(source, intent_.src)) record.kind = Kind::Copy;  // copied, its source not deleted yet
        record.size = target.state->size;
        record.mtimeNs = target.state->mtimeNs;
        return asRecord(record);
    }

    // The target went to the trash and the copy never took its name (a file system without hard links):
    // what there is to undo is the target's trip to the trash.
    Finding oldTargetInTheTrash() const {
        if (!intent_.trash) return unknown();
        const auto entry = platform::findInTrash(target(), intent_.dst.state->id);
        if (!entry) return refused({platform::kErrTrashEntryGone, {}});
        JournalRecord record;
        record.kind = Kind::Delete;
        record.src = planned_.dst;
        record.srcRoot = planned_.dstRoot;
        record.size = intent_.dst.state->size;
        record.mtimeNs = intent_.dst.state->mtimeNs;
        record.trashed = *entry;
        return asRecord(record);
    }

    // The target is still in place; it may have been given its name in the trash just before.
    Finding nothingButASecondName() const {
        Finding finding = nothing();
        if (intent_.trash)
            if (const auto entry = platform::findInTrash(target(), intent_.dst.state->id))
                finding.secondName = *entry;
        return finding;
    }

    platform::Place source() const { return placeOf(planned_.src, planned_.srcRoot); }
    platform::Place target() const { return placeOf(planned_.dst, planned_.dstRoot); }

    static Finding nothing() { return {}; }
    static Finding unknown() { return refused({kErrUnknownEffect, {}}); }
    static Finding refused(Refusal why) { return {Finding::What::Unknown, {}, {}, std::move(why)}; }
    static Finding asRecord(JournalRecord record) {
        return {Finding::What::Record, std::move(record), {}, {}};
    }

    const JournalRecord& planned_;
    const JournalIntent& intent_;
};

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
        for (std::size_t i = run_.actions.size(); i-- > 0;) {
            if (run_.actions[i].undone) continue;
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
        const JournalAction& action = run_.actions[index];
        const JournalRecord& named = action.record;
        report_.setCurrentAction("Annulation : " + std::string(wordOf(named.kind)) + " " + namedPaths(named));
        pump_.pump();
        const Finding finding = findingOf(action);
        const bool interrupted = action.ending == JournalAction::Ending::Unconfirmed;
        if (interrupted && !removeLeftCopy(action)) return false;
        if (finding.what == Finding::What::Unknown) {
            // A failed action's state is the failure's business, told by its own line when the run made it.
            if (interrupted && !failed(reasonText(finding.why) + " -> " + undoLine(named))) return false;
            return marked(index);
        }
        if (finding.what == Finding::What::Nothing) {
            if (!finding.secondName.empty()) platform::dropTrashLink(finding.secondName);
            if (interrupted)
                report_.addSuccess("Rien à annuler, l'opération n'a pas eu lieu -> " + undoLine(named));
            return marked(index);
        }
        const Refusal refusal = reverser_.reverse(finding.record);
        if (refusal.error != kOk) return failed(reasonText(refusal) + " -> " + undoLine(named));
        ++result_.undone;
        report_.addSuccess("Opération réussie -> " + undoLine(named));
        if (finding.record.kind == Kind::RemoveDir) recreated_.emplace(finding.record.src, finding.record);
        return marked(index);
    }

    // A copy cut short by the crash may have left its temporary file beside the target.
    bool removeLeftCopy(const JournalAction& action) {
        const JournalRecord& named = action.record;
        if (!hasTarget(named.kind) || !action.intent->src.present()) return true;
        std::string temporary;
        const OsError error =
            platform::removeLeftTemporaries(targetOf(named), action.intent->src.state->size, temporary);
        return error == kOk || failed(reasonText({error, temporary}) + " -> " + undoLine(named));
    }

    // A completed action is reversed as recorded; one begun and not completed, as the tree shows it now.
    static Finding findingOf(const JournalAction& action) {
        if (action.ending == JournalAction::Ending::Done || !action.intent)
            return {Finding::What::Record, action.record, {}, {}};
        return Examiner(action.record, *action.intent).examine();
    }

    bool marked(std::size_t index) {
        if (const OsError error = markRecordUndone(run_.path, index); error != kOk)
            return journalFailure(error);
        return true;
    }

    // Once everything is back, each directory the run changed gets its time back, if it is still the
    // directory the run changed (or the one this undo made again in its place). A directory made again has
    // the time it had before the run first changed it, or else the one it had when it was removed.
    void restoreDirectoryTimes() {
        for (const DirectoryTime& directory : run_.directoryTimes) {
            const platform::Place place = placeOf(directory.path, directory.root);
            if (const auto made = recreated_.find(directory.path); made != recreated_.end()) {
                made->second.mtimeNs = directory.mtimeNs;
                continue;
            }
            const auto state = platform::fileState(place);
            if (!state || !state->isDirectory || state->id != directory.id) continue;
            if (const OsError error = platform::setModificationTime(place, directory.mtimeNs); error != kOk)
                failed(platform::errorText(error) + " -> Annulation \"" + directory.path + "\"");
        }
        for (const auto& [path, record] : recreated_) {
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
    std::map<std::string, JournalRecord> recreated_;  // the removed directories made again, by path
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
