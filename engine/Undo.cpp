#include "engine/Undo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Journal.h"
#include "engine/Outcome.h"
#include "engine/SideBySide.h"
#include "engine/TabAction.h"
#include "platform/PrivateFiles.h"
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
inline constexpr OsError kErrRootNotTheRun = -46;  // a root names another directory than the run worked in
inline constexpr OsError kErrSourceGone = -47;     // a copy's source is gone: the copy may be the last one

// Refusals that no later undo can get past: the reversal is given up, and the run may still end undone.
bool finalRefusal(OsError error) {
    return error == kErrDeletedForGood || error == kErrReplacedForGood;
}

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
        case kErrRootNotTheRun:
            text = "Le répertoire racine n'est plus celui de l'exécution";
            break;
        case kErrSourceGone:
            text = "La source de la copie n'existe plus : la copie est gardée";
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

// An entry that ran ahead of one whose failure was answered No, taken back.
std::string takeBackLine(const JournalRecord& record) {
    return std::string("Reprise après Non ") + wordOf(record.kind) + " " + namedPaths(record);
}

// ---- Checks ----

// The status-change times undos gave the files they put back (a rename moves it): such a file is still the
// one a run left, to a later reversal of the same run or to the undo of an older run. A return this undo made
// is its own doing; one an earlier undo made counts only with the time the file had before the run that moved
// it away, so that a change between the runs is still seen.
class OwnChanges {
public:
    explicit OwnChanges(const std::vector<RestoredFile>& earlier = {}) {
        for (const RestoredFile& file : earlier)
            returns_.insert({key(file.id), Return{file.ctimeNs, file.ctimeBeforeNs}});
    }
    void note(const std::optional<platform::FileState>& state) {
        if (!state) return;
        const std::lock_guard lock(mutex_);
        returns_.insert({key(state->id), Return{state->ctimeNs, std::nullopt}});
    }
    // Whether the file's status-change time is `recorded` once the returns are taken back, newest first.
    bool explain(const platform::FileState& state, std::int64_t recorded) {
        const std::lock_guard lock(mutex_);
        const auto [first, last] = returns_.equal_range(key(state.id));
        std::int64_t ctime = state.ctimeNs;
        // Each step goes one return further back: never more steps than returns.
        for (auto steps = std::distance(first, last); steps-- > 0;) {
            const auto it = std::find_if(
                first, last, [ctime](const auto& entry) { return entry.second.ctimeNs == ctime; });
            if (it == last) return false;
            if (!it->second.before) return true;
            ctime = *it->second.before;
            if (ctime == recorded) return true;
        }
        return false;
    }

private:
    struct Return {
        std::int64_t ctimeNs;
        std::optional<std::int64_t> before;  // none for this undo's own
    };
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // device and inode
    static Key key(const platform::FileId& id) { return {id.device, id.inode}; }

    std::mutex mutex_;
    std::multimap<Key, Return> returns_;
};

// The very file the run left: with the identities of the third format, the same file unchanged since (a
// rewrite that keeps size and time still moves the status-change time); before, its size and time.
bool asTheRunLeftIt(const std::optional<platform::FileState>& state, const JournalRecord& record,
                    OwnChanges& own) {
    // A renamed directory is moved back as a whole, like a renamed file.
    const bool kindKept = state && (state->isRegular || (state->isDirectory && record.kind == Kind::Move));
    if (!kindKept || state->size != record.size || state->mtimeNs != record.mtimeNs) return false;
    if (!record.identified) return true;
    return state->id == record.id &&
           (state->ctimeNs == record.ctimeNs || own.explain(*state, record.ctimeNs));
}

bool holds(const platform::Place& path, const platform::FileId& id) {
    const auto state = platform::fileState(path);
    return state && state->id == id && id != platform::FileId{};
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
Refusal checkResult(const platform::Place& path, const JournalRecord& record, OwnChanges& own) {
    OsError why = ENOENT;
    const auto state = platform::fileState(path, &why);
    if (!state) return unreachable(path, why);
    if (!asTheRunLeftIt(state, record, own)) return {kErrChanged, {}};
    return {};
}

// Free: nothing there, and its directory reached without a link.
Refusal checkFree(const platform::Place& path) {
    OsError why = kOk;
    if (platform::fileState(path, &why)) return {kErrPlaceTaken, {}};
    if (why != ENOENT) return unreachable(path, why);
    return {};
}

// The trash still holds the entry the run made there (the same file, its .trashinfo as written, in a trash
// nobody else may write to). A deletion recorded the file's own state too; a replacement only the entry.
Refusal checkTrashed(const JournalRecord& record, bool compareState, OwnChanges& own) {
    const std::string path = record.trashed.filePath();
    if (const OsError error = platform::checkTrashEntry(record.trashed); error != kOk) return {error, path};
    const auto state = platform::fileState(path);
    if (!state) return {platform::kErrTrashEntryGone, path};
    if (compareState && !asTheRunLeftIt(state, record, own)) return {kErrTrashedChanged, path};
    // A replaced file rewritten where it waits in the trash (its name and inode kept) is not the old version.
    const bool changed = state->size != record.trashedSize || state->mtimeNs != record.trashedMtimeNs ||
                         state->ctimeNs != record.trashedCtimeNs;
    if (!compareState && record.trashedCtimeNs != 0 && changed) return {kErrTrashedChanged, path};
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

// What a reversal needs of its action besides the record: the source a copy was made from, whether an
// earlier undo began this reversal and was cut short (its work may be done, in part or whole), and what
// stood at the action's paths before the run (none in journals of the first format).
struct ReversalContext {
    std::optional<platform::FileId> copiedFrom;
    bool resumed = false;
    const JournalIntent* intent = nullptr;
};

// One reversal, on whichever thread runs it.
class Reverser {
public:
    Reverser(FileOps& ops, OwnChanges& own, const ReversalContext& context)
        : ops_(ops), own_(own), context_(context) {}

    Refusal reverse(const JournalRecord& record) {
        const ReversalContext& context = context_;
        switch (record.kind) {
            case Kind::MakeDir:
                if (context.resumed && !platform::fileState(sourceOf(record))) return doneEarlier();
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

    // The files this reversal put back, for its mark.
    const std::vector<RestoredFile>& restored() const { return restored_; }
    // A reversal an earlier undo began and finished, cut short before it could mark it: nothing left to do.
    bool foundDone() const { return foundDone_; }

private:
    Refusal doneEarlier() {
        foundDone_ = true;
        return {};
    }

    // A file put back at `place` by a rename: its new status-change time is this undo's doing. The mark
    // keeps it for later undos when the journal says which time the run found the file with.
    void noteReturn(const platform::Place& place, const SeenFile* before) {
        const auto state = platform::fileState(place);
        own_.note(state);
        if (!state || !before || !before->present() || before->state->id != state->id) return;
        if (before->state->ctimeNs != 0)
            restored_.push_back({state->id, state->ctimeNs, before->state->ctimeNs});
    }
    const SeenFile* seenSource() const { return context_.intent ? &context_.intent->src : nullptr; }
    const SeenFile* seenTarget() const { return context_.intent ? &context_.intent->dst : nullptr; }

    // Made again with the bits, owner and group it had; its time comes once its contents are back.
    Refusal recreateDirectory(const JournalRecord& record) {
        const auto there = platform::fileState(sourceOf(record));
        const bool madeEarlier = context_.resumed && there && there->isDirectory;
        if (!madeEarlier) {
            if (Refusal taken = checkFree(sourceOf(record)); taken.error != kOk) return taken;
            if (const OsError error = platform::createDirectoryAs(sourceOf(record), record.mode, 0);
                error != kOk)
                return {error, {}};
        }
        // The owner first: a change of owner may clear set-id bits, which the bits then give back.
        if (record.identified)
            if (const OsError error =
                    platform::setOwnerAndGroup(sourceOf(record), record.owner, record.group);
                error != kOk)
                return {error, {}};
        const OsError error = platform::setPermissionBits(sourceOf(record), record.mode);
        if (error == kOk && madeEarlier && wholeAsRecorded(*there, record)) return doneEarlier();
        return {error, {}};
    }

    // Made again with its bits, owner and group: the whole of a directory's reversal.
    static bool wholeAsRecorded(const platform::FileState& made, const JournalRecord& record) {
        if (made.mode != record.mode) return false;
        return !record.identified || (made.owner == record.owner && made.group == record.group);
    }

    // The copy goes to the trash; what it replaced comes back from the trash in the same rename, the copy
    // taking its place there.
    Refusal removeCopy(const JournalRecord& record) {
        if (context_.resumed && copyRemovedEarlier(record)) return doneEarlier();
        if (Refusal changed = checkResult(targetOf(record), record, own_); changed.error != kOk)
            return changed;
        if (!record.replaced) {
            // With its source gone the copy may be the only one left of the file: kept where it is.
            if (!sourceKept(record)) return {kErrSourceGone, record.src};
            platform::TrashEntry entry;
            return {platform::moveToTrash(targetOf(record), entry), {}};
        }
        // Removing the copy would leave nothing where the old file was: it stays, and the line says why.
        if (record.trashed.empty()) return {kErrReplacedForGood, {}};
        if (Refusal gone = checkTrashed(record, false, own_); gone.error != kOk) return gone;
        const OsError error = platform::restoreFromTrashOver(record.trashed, targetOf(record));
        if (error == kOk) noteReturn(targetOf(record), seenTarget());
        return {error, record.trashed.filePath()};
    }

    // An earlier undo cut short may have done it: the copy is in the trash (or the old file back in its
    // place).
    bool copyRemovedEarlier(const JournalRecord& record) const {
        if (record.replaced) return holds(targetOf(record), record.trashed.id);
        if (!record.identified || platform::fileState(targetOf(record))) return false;
        return platform::findInTrash(targetOf(record), record.id).has_value();
    }

    bool sourceKept(const JournalRecord& record) const {
        const auto state = platform::fileState(sourceOf(record));
        if (!state || !state->isRegular) return false;
        return !context_.copiedFrom || state->id == *context_.copiedFrom;
    }

    Refusal bringBackDeleted(const JournalRecord& record) {
        if (record.trashed.empty()) return {kErrDeletedForGood, {}};
        if (context_.resumed && holds(sourceOf(record), record.trashed.id)) return doneEarlier();
        if (Refusal gone = checkTrashed(record, true, own_); gone.error != kOk) return gone;
        if (Refusal taken = checkFree(sourceOf(record)); taken.error != kOk) return taken;
        const OsError error = platform::restoreFromTrash(record.trashed, sourceOf(record));
        if (error == kOk) noteReturn(sourceOf(record), seenSource());
        return {error, error == kOk ? std::string() : record.trashed.filePath()};
    }

    Refusal moveBack(const JournalRecord& record) {
        const bool backEarlier = context_.resumed && movedBackEarlier(record);
        if (!backEarlier) {
            if (Refusal changed = checkResult(targetOf(record), record, own_); changed.error != kOk)
                return changed;
            if (Refusal taken = checkFree(sourceOf(record)); taken.error != kOk) return taken;
            if (record.replaced && !record.trashed.empty())
                if (Refusal gone = checkTrashed(record, false, own_); gone.error != kOk) return gone;
            OsError error = ops_.RenameFile(targetOf(record), sourceOf(record));
            if (error == EXDEV) error = moveBackByCopying(record);
            if (error != kOk) return {error, {}};
            noteReturn(sourceOf(record), seenSource());
        }
        if (!record.replaced) return backEarlier ? doneEarlier() : Refusal{};
        // The file is back at its source; the target it had replaced comes back from the trash.
        if (record.trashed.empty()) return {kErrReplacedForGood, record.dst};
        if (context_.resumed && holds(targetOf(record), record.trashed.id))
            return backEarlier ? doneEarlier() : Refusal{};
        const OsError error = platform::restoreFromTrash(record.trashed, targetOf(record));
        if (error == kOk) noteReturn(targetOf(record), seenTarget());
        return {error, record.trashed.filePath()};
    }

    // The moved file is back at its source (the same file after a rename, a copy of it across devices) and
    // no longer at the target.
    bool movedBackEarlier(const JournalRecord& record) const {
        const auto back = platform::fileState(sourceOf(record));
        if (!back || !back->isRegular) return false;
        const auto target = platform::fileState(targetOf(record));
        if (target && record.identified && target->id == record.id) return false;
        if (record.identified && back->id == record.id) return true;
        return back->size == record.size && back->mtimeNs == record.mtimeNs && !target;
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
    OwnChanges& own_;
    const ReversalContext& context_;
    std::vector<RestoredFile> restored_;
    bool foundDone_ = false;
};

// What reversing one action gave, before any line is written: reversals may run side by side, their lines
// are written in order afterwards.
struct Reversal {
    Refusal leftCopy;  // a temporary file left by a copy that a crash cut short, that could not be removed
    Finding finding;
    Refusal refusal;          // the reversal of a record
    bool foundDone = false;   // an earlier undo had done it: this one only marks it
    bool notStarted = false;  // the journal could not take the mark that comes first: nothing was done
    OsError mark = kOk;
};

// The first mark the journal could not take. From then on no reversal starts, since a later undo would not
// know of it; the undo ends with one line that is no reversal's. From any thread.
class JournalHealth {
public:
    // Whether `error` let the mark be written; the first failure is kept.
    bool written(OsError error) {
        if (error == kOk) return true;
        OsError none = kOk;
        error_.compare_exchange_strong(none, error);
        return false;
    }
    bool broken() const { return error_.load() != kOk; }
    OsError error() const { return error_.load(); }

private:
    std::atomic<OsError> error_{kOk};
};

// At most this many reversals run at once, and at most kWindow are done but not yet reported.
constexpr unsigned kMaxWorkers = 8;
constexpr std::size_t kWindowPerWorker = 8;

// What an UndoRun reverses: the whole run, or the actions that ran ahead of a failure answered No.
struct UndoScope {
    std::vector<std::size_t> only;  // empty: every action not undone yet
    bool takeBack = false;
};

class UndoRun {
public:
    UndoRun(JournalRun run, const std::vector<RestoredFile>& restoredSince, FileOps& ops, ExecReport& report,
            Pump& pump, unsigned workers, UndoScope scope = {})
        : scope_(std::move(scope)),
          run_(std::move(run)),
          ops_(ops),
          own_(returnsKnown(run_, restoredSince)),
          report_(report),
          pump_(pump),
          marks_(run_.path),
          workers_(std::min(workers, kMaxWorkers)) {}
    UndoRun(const UndoRun&) = delete;
    UndoRun& operator=(const UndoRun&) = delete;

    UndoResult run() {
        result_.found = true;
        result_.journal = run_.path;
        // Each root is opened once for the whole undo, and every reversal then works in that directory.
        const RunScope scope(ops_);
        if (!rootsAreTheRun()) return stopped();
        if (scope_.takeBack) return takeBack();
        for (const int number : run_.unreadableLines)
            if (!failed("Ligne illisible dans le journal (ligne " + std::to_string(number) +
                        ") -> Annulation \"" + run_.path + "\""))
                return stopped();
        std::vector<std::size_t> order;  // newest first
        for (std::size_t i = run_.actions.size(); i-- > 0;)
            if (!run_.actions[i].undone) order.push_back(i);
        const bool sideBySide = workers_ > 1 && ops_.ThreadSafe() && order.size() > 1;
        const bool ended = sideBySide ? runSideBySide(order) : runInTurn(order);
        // Whether or not the undo went to its end, the directories it put files back in get their times.
        restoreDirectoryTimes(ended);
        if (toldJournalFailure() || !ended) return stopped();
        // A reversal refused for a reason that may pass keeps the run the next one to undo.
        if (toTryAgain_) return result_;
        journal_.written(marks_.runUndone());
        if (toldJournalFailure()) return stopped();
        return result_;
    }

private:
    // What the undos of this run, cut short, and those of the newer runs put back.
    static std::vector<RestoredFile> returnsKnown(const JournalRun& run, std::vector<RestoredFile> since) {
        since.insert(since.end(), run.restored.begin(), run.restored.end());
        return since;
    }

    // The entries that ran ahead of the failure, newest first and one at a time, each with its line; the
    // run itself stays to be undone (its other actions), the directories keep the times they have now.
    UndoResult takeBack() {
        std::vector<std::size_t> order;
        for (const std::size_t index : scope_.only)
            if (index < run_.actions.size() && !run_.actions[index].undone &&
                run_.actions[index].ending == JournalAction::Ending::Done)
                order.push_back(index);
        std::sort(order.begin(), order.end(), std::greater<>());
        for (const std::size_t index : order)
            if (!reported(index, perform(index), false) && journal_.broken()) break;
        if (toldJournalFailure()) return stopped();
        return result_;
    }

    // A root the run recorded must name the same directory now: one swapped for another (or for a link to
    // one) since the run stops the whole undo before it touches anything.
    bool rootsAreTheRun() {
        for (const RecordedRoot& root : run_.roots) {
            OsError why = kOk;
            std::string where;
            const auto id = platform::runRootIdentity(root.text, &why, &where);
            if (id && *id == root.id && where == root.where) continue;
            const Refusal refusal{id ? kErrRootNotTheRun : why, root.text};
            failed(reasonText(refusal) + " -> Annulation \"" + run_.path + "\"", false);
            return false;
        }
        return true;
    }

    // ---- One after the other ----

    bool runInTurn(const std::vector<std::size_t>& order) {
        for (const std::size_t index : order) {
            // Between two reversals: what is undone is marked, the rest waits for the next undo.
            if (stopAsked()) return false;
            showCaption(index);
            pump_.pump();
            if (!reported(index, perform(index))) return false;
            pump_.pump();
        }
        return true;
    }

    bool stopAsked() {
        if (!pump_.stopRequested()) return false;
        report_.addStopLine(stoppedLine(StoppedWork::Undo));
        return true;
    }

    void showCaption(std::size_t index) {
        const JournalRecord& named = run_.actions[index].record;
        report_.setCurrentAction("Annulation : " + std::string(wordOf(named.kind)) + " " + namedPaths(named));
    }

    // The file work of one reversal, and its mark in the journal; no line. Safe on any thread for actions
    // that touch different paths.
    Reversal perform(std::size_t index) {
        const JournalAction& action = run_.actions[index];
        Reversal done;
        // Once a mark failed nothing starts, not even the cleaning up of a crash: the undo is ending.
        if (journal_.broken()) {
            done.notStarted = true;
            return done;
        }
        if (interrupted(action)) done.leftCopy = removeLeftCopy(action);
        done.finding = findingOf(action);
        std::vector<RestoredFile> restored;
        switch (done.finding.what) {
            case Finding::What::Record: {
                // Said before acting: an undo cut short from here on is known to the next one.
                if (!action.undoBegun && !journal_.written(marks_.reversalBegun(index))) {
                    done.notStarted = true;
                    return done;
                }
                const ReversalContext context{copiedFrom(action), action.undoBegun,
                                              action.intent ? &*action.intent : nullptr};
                Reverser reverser(ops_, own_, context);
                done.refusal = reverser.reverse(done.finding.record);
                done.foundDone = reverser.foundDone();
                restored = reverser.restored();
                break;
            }
            case Finding::What::Nothing:
                if (!done.finding.secondName.empty()) platform::dropTrashLink(done.finding.secondName);
                break;
            case Finding::What::Unknown:
                break;
        }
        // A refused reversal stays to be tried again by the next undo, unless nothing could ever undo it.
        if (done.refusal.error == kOk || finalRefusal(done.refusal.error)) {
            done.mark = marks_.recordUndone(index, restored);
            journal_.written(done.mark);
        } else {
            toTryAgain_ = true;
        }
        return done;
    }

    // The file a copy was made from, as the run saw it just before.
    static std::optional<platform::FileId> copiedFrom(const JournalAction& action) {
        if (!action.intent || !action.intent->src.present()) return std::nullopt;
        return action.intent->src.state->id;
    }

    // The lines of one reversal; false when a failure was answered No, or when the journal could not take
    // a mark (the undo ends: its journal's failure is told once, at the end). Without `ask` (the undo is
    // ending already) a failure is logged without a question.
    bool reported(std::size_t index, const Reversal& done, bool ask = true) {
        if (done.notStarted) return false;
        const auto fail = [this, ask](const std::string& line) { return failed(line, ask); };
        const JournalAction& action = run_.actions[index];
        const JournalRecord& named = action.record;
        bool goOn = true;
        if (done.leftCopy.error != kOk) goOn = fail(reasonText(done.leftCopy) + " -> " + lineOf(named));
        const Finding& finding = done.finding;
        if (finding.what == Finding::What::Unknown) {
            // A failed action's state is the failure's business, told by its own line when the run made it.
            if (interrupted(action)) goOn = fail(reasonText(finding.why) + " -> " + lineOf(named)) && goOn;
        } else if (finding.what == Finding::What::Nothing) {
            if (interrupted(action))
                report_.addSuccess("Rien à annuler, l'opération n'a pas eu lieu -> " + lineOf(named));
        } else if (done.refusal.error != kOk) {
            goOn = fail(reasonText(done.refusal) + " -> " + lineOf(named)) && goOn;
        } else {
            reportedReversed(named, done);
        }
        return goOn && done.mark == kOk;
    }

    // A reversal an earlier undo did and could not mark was counted and told by that undo (or died with it):
    // this one says it found it done and counts what it reversed itself.
    void reportedReversed(const JournalRecord& named, const Reversal& done) {
        if (done.foundDone) {
            report_.addSuccess("Déjà annulée par une annulation précédente -> " + lineOf(named));
        } else {
            ++result_.undone;
            report_.addSuccess("Opération réussie -> " + lineOf(named));
        }
        if (done.finding.record.kind == Kind::RemoveDir)
            recreated_.emplace(done.finding.record.src, done.finding.record);
    }

    std::string lineOf(const JournalRecord& record) const {
        return scope_.takeBack ? takeBackLine(record) : undoLine(record);
    }

    static bool interrupted(const JournalAction& action) {
        return action.ending == JournalAction::Ending::Unconfirmed;
    }

    // A copy cut short by the crash may have left its temporary file beside the target.
    Refusal removeLeftCopy(const JournalAction& action) {
        const JournalRecord& named = action.record;
        if (!hasTarget(named.kind) || !action.intent->src.present()) return {};
        std::string temporary;
        const OsError error =
            platform::removeLeftTemporaries(targetOf(named), action.intent->src.state->size, temporary);
        return {error, error == kOk ? std::string() : temporary};
    }

    // A completed action is reversed as recorded; one begun and not completed, as the tree shows it now.
    static Finding findingOf(const JournalAction& action) {
        if (action.ending == JournalAction::Ending::Done || !action.intent)
            return {Finding::What::Record, action.record, {}, {}};
        return Examiner(action.record, *action.intent).examine();
    }

    // ---- Side by side ----

    // A reversal handed to the workers, until its lines are written.
    struct Slot {
        std::size_t index;
        Touched touched;
        Reversal done;
    };

    // Reversals are handed out newest first; one waits while it touches a path (or a directory above or
    // below it) that a running one touches, so reversals on one path keep their order. Directories and
    // actions a crash cut short run alone: the first change what the paths below them mean, the second
    // look at a whole directory. Lines are written in order from this thread; once a reversal has failed no
    // new one starts, the running ones finish, and the failure is reported in its turn.
    bool runSideBySide(const std::vector<std::size_t>& order) {
        SideBySide<Slot> pool(
            pump_, workers_, workers_ * kWindowPerWorker,
            {
                .perform = [this](Slot& slot) { slot.done = perform(slot.index); },
                .finished = nullptr,
                .failing = [this](const Slot& slot) { return failing(slot); },
                .report = [this](const Slot& slot, bool ask) { return reported(slot.index, slot.done, ask); },
            });
        for (const std::size_t index : order) {
            const Touched touched = touchedBy(index);
            if (!pool.makeRoomFor(
                    [&touched](const Slot& running) { return touchBoth(running.touched, touched); }))
                return false;
            // A stop starts nothing more: the reversals under way finish and get their lines first.
            if (pump_.stopRequested()) {
                pool.finishWithoutAsking();
                pool.stop();
                report_.addStopLine(stoppedLine(StoppedWork::Undo));
                return false;
            }
            showCaption(index);
            pump_.pump();
            pool.handOut(Slot{index, touched, {}});
        }
        const bool goOn = pool.drain();
        pool.stop();
        return goOn;
    }

    Touched touchedBy(std::size_t index) {
        const JournalAction& action = run_.actions[index];
        const JournalRecord& record = action.record;
        Touched touched;
        touched.src = record.src;
        touched.keys.push_back(entryKeys_.of(record.src));
        if (hasTarget(record.kind)) {
            touched.dst = record.dst;
            touched.keys.push_back(entryKeys_.of(record.dst));
        }
        touched.alone = record.kind == Kind::MakeDir || record.kind == Kind::RemoveDir || interrupted(action);
        // A directory made or removed changes what its path names: looked at afresh afterwards.
        if (touched.alone) entryKeys_.forget();
        return touched;
    }

    // Whether a finished reversal writes a failure line (which may ask a question).
    bool failing(const Slot& slot) const {
        const Reversal& done = slot.done;
        const bool unknown =
            done.finding.what == Finding::What::Unknown && interrupted(run_.actions[slot.index]);
        return done.leftCopy.error != kOk || unknown || done.refusal.error != kOk || done.mark != kOk ||
               done.notStarted;
    }

    // ---- The end ----

    // Once everything is back, each directory the run changed gets its time back, if it is still the
    // directory the run changed (or the one this undo made again in its place). A directory made again has
    // the time it had before the run first changed it, or else the one it had when it was removed.
    void restoreDirectoryTimes(bool ask) {
        // Those an earlier undo made again, cut short before it could give them their times.
        for (const JournalAction& action : run_.actions)
            if (action.undone && action.record.kind == Kind::RemoveDir)
                if (const auto state = platform::fileState(sourceOf(action.record));
                    state && state->isDirectory)
                    recreated_.emplace(action.record.src, action.record);
        for (const DirectoryTime& directory : run_.directoryTimes) {
            const platform::Place place = placeOf(directory.path, directory.root);
            if (const auto made = recreated_.find(directory.path); made != recreated_.end()) {
                made->second.mtimeNs = directory.mtimeNs;
                continue;
            }
            const auto state = platform::fileState(place);
            if (!state || !state->isDirectory || state->id != directory.id) continue;
            if (const OsError error = platform::setModificationTime(place, directory.mtimeNs); error != kOk)
                failed(platform::errorText(error) + " -> Annulation \"" + directory.path + "\"", ask);
        }
        for (const auto& [path, record] : recreated_) {
            if (record.mtimeNs <= 0) continue;
            if (const OsError error = platform::setModificationTime(sourceOf(record), record.mtimeNs);
                error != kOk)
                failed(platform::errorText(error) + " -> " + undoLine(record), ask);
        }
    }

    bool failed(const std::string& line, bool ask = true) {
        ++result_.failures;
        if (ask) return report_.addFailure(line);
        report_.logFailure(line);
        return true;
    }

    // A journal that could not take a mark, told once as a line of the undo itself: no reversal's, counted
    // in no list. What was done is marked, or looked at afresh by the next undo (its mark "begun" is
    // there), which takes the undo up where it ended. True when there was one.
    bool toldJournalFailure() {
        if (!journal_.broken() || journalFailureTold_) return journal_.broken();
        journalFailureTold_ = true;
        report_.addRunFailure(platform::errorText(journal_.error()) + " -> Journal \"" + run_.path + "\"");
        return true;
    }

    UndoResult stopped() {
        result_.stopped = true;
        return result_;
    }

    UndoScope scope_;
    JournalRun run_;
    FileOps& ops_;
    OwnChanges own_;
    std::atomic<bool> toTryAgain_{false};  // a reversal was refused that a later undo may do
    ExecReport& report_;
    Pump& pump_;
    UndoMarks marks_;
    JournalHealth journal_;
    bool journalFailureTold_ = false;
    UndoResult result_;
    std::map<std::string, JournalRecord> recreated_;  // the removed directories made again, by path

    unsigned workers_;
    EntryKeys entryKeys_;
};

}  // namespace

RunToUndo findRunToUndo(const std::string& journalDir) {
    RunToUndo found;
    // A directory others may write to may hold journals that are not the runs': none is read.
    if (platform::fileState(journalDir)) found.why = platform::ensurePrivateDirectory(journalDir);
    if (found.why != kOk)
        found.refused = journalDir;
    else
        found.run = latestRunNotUndone(journalDir, &found.refused, &found.why, &found.restoredSince);
    return found;
}

UndoResult undoFound(RunToUndo found, FileOps& ops, ExecReport& report, Pump& pump, unsigned workers) {
    if (!found.refused.empty()) {
        // Someone else could have written it, or it is damaged: nothing it says is done, and no older run
        // is undone in its place.
        const std::string reason =
            found.why == kErrNotAJournal ? "Journal illisible" : platform::errorText(found.why);
        report.logFailure(reason + " -> Journal \"" + found.refused + "\"");
        return {.found = true, .stopped = true, .undone = 0, .failures = 1, .journal = found.refused};
    }
    if (!found.run) {
        report.setCurrentAction(kNothingToUndoCaption);
        return {};
    }
    return UndoRun(std::move(*found.run), found.restoredSince, ops, report, pump, workers).run();
}

UndoResult undoLastRun(const std::string& journalDir, FileOps& ops, ExecReport& report, Pump& pump,
                       unsigned workers) {
    return undoFound(findRunToUndo(journalDir), ops, report, pump, workers);
}

UndoResult undoLastRun(const std::string& journalDir, FileOps& ops, ExecReport& report, Pump& pump) {
    return undoLastRun(journalDir, ops, report, pump, defaultExecutionWorkers());
}

UndoResult takeBackRanAhead(const std::string& journal, const std::vector<std::size_t>& actions, FileOps& ops,
                            ExecReport& report, Pump& pump) {
    if (actions.empty()) return {};
    auto run = readJournal(journal);
    if (!run) {
        report.logFailure(platform::errorText(EIO) + " -> Journal \"" + journal + "\"");
        return {.found = true, .stopped = true, .undone = 0, .failures = 1, .journal = journal};
    }
    return UndoRun(std::move(*run), {}, ops, report, pump, 1, UndoScope{actions, true}).run();
}

}  // namespace fopa
