#include "platform/TrashingFileOps.h"

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// A file system that cannot give a file a second name: the target then goes to the trash by a rename.
bool noHardLinks(OsError error) {
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP;
}

bool isFileOrLink(const std::optional<FileState>& state) {
    return state && !state->isDirectory;
}

// The action the calling thread works for (operations outside any action share the null one).
thread_local const void* currentAction = nullptr;

}  // namespace

void TrashingFileOps::beginAction(const void* action) {
    currentAction = action;
    const std::lock_guard lock(mutex_);
    effects_.erase(action);
}

ActionEffects TrashingFileOps::takeEffects(const void* action) {
    const std::lock_guard lock(mutex_);
    const auto it = effects_.find(action);
    if (it == effects_.end()) return {};
    ActionEffects effects = std::move(it->second);
    effects_.erase(it);
    return effects;
}

void TrashingFileOps::record(const ActionEffects& effects) {
    const std::lock_guard lock(mutex_);
    effects_[currentAction] = effects;
}

std::optional<TrashingFileOps::Staging> TrashingFileOps::stagingOf(const StagedCopy& staged) {
    const std::lock_guard lock(mutex_);
    const auto it = staged_.find(&staged);
    if (it == staged_.end()) return std::nullopt;
    Staging staging = std::move(it->second);
    staged_.erase(it);
    return staging;
}

OsError TrashingFileOps::CreateDir(const Place& path) {
    record({});
    return inner_.CreateDir(path);
}

OsError TrashingFileOps::RemoveDir(const Place& path) {
    ActionEffects effects;
    effects.removed = fileState(path.path);
    record(effects);
    return inner_.RemoveDir(path);
}

OsError TrashingFileOps::RemoveFile(const Place& path) {
    ActionEffects effects;
    effects.removed = fileState(path.path);
    record(effects);
    if (!trash_) return inner_.RemoveFile(path);
    // The trash keeps deletion's rules: a read-only file is protected by its attribute.
    if (effects.removed && effects.removed->isRegular && inner_.FileIsReadOnly(path)) return EACCES;
    const OsError error = moveToTrash(path, effects.trashed);
    record(effects);
    return error;
}

OsError TrashingFileOps::RenameFile(const Place& source, const Place& target) {
    record({});
    return inner_.RenameFile(source, target);
}

OsError TrashingFileOps::StageCopy(const Place& source, const Place& target, Replace replace,
                                   const CopyProgress& progress, std::unique_ptr<StagedCopy>& staged) {
    record({});
    const OsError error = inner_.StageCopy(source, target, replace, progress, staged);
    if (error == kOk) {
        const std::lock_guard lock(mutex_);
        staged_[staged.get()] = Staging{currentAction, target.path, target.root};
    }
    return error;
}

OsError TrashingFileOps::PlaceStaged(StagedCopy& staged) {
    const std::optional<Staging> staging = stagingOf(staged);
    if (!staging) return inner_.PlaceStaged(staged);  // staged elsewhere: nothing known of it
    // A name no file holds takes the copy at once, in one call: nothing there to send to the trash or to
    // note as replaced, and no moment between a look and the placing for a file to take the name.
    if (const OsError free = inner_.PlaceStagedIfFree(staged); free != EEXIST && free != ENOTSUP) return free;
    const Place place(staging->target, staging->targetRoot);
    const bool existed = isFileOrLink(fileState(staging->target));
    TrashEntry trashed;
    const OsError error =
        trash_ && existed ? placeOverTrashedTarget(staged, place, trashed) : inner_.PlaceStaged(staged);
    if (error == kOk) {
        const std::lock_guard lock(mutex_);
        ActionEffects& effects = effects_[staging->action];
        effects.replaced = existed;
        if (!trashed.empty()) effects.trashed = trashed;
    }
    return error;
}

OsError TrashingFileOps::DeleteCopiedSource(StagedCopy& staged) {
    {
        const std::lock_guard lock(mutex_);
        staged_.erase(&staged);  // a copy never placed is forgotten with its source
    }
    return inner_.DeleteCopiedSource(staged);
}

OsError TrashingFileOps::placeOverTrashedTarget(StagedCopy& staged, const Place& target, TrashEntry& entry) {
    OsError error = linkIntoTrash(target, entry);
    if (error == kOk) {
        error = inner_.PlaceStaged(staged);
        if (error != kOk) dropTrashLink(entry);  // the target kept its name: its second one goes
    } else if (noHardLinks(error)) {
        // Without hard links the target leaves its name for the trash a moment before the copy takes it; a
        // copy that cannot take it puts the target back.
        if (inner_.FileIsReadOnly(target)) return EACCES;
        error = moveToTrash(target, entry);
        if (error != kOk) return error;
        error = inner_.PlaceStaged(staged);
        if (error != kOk) restoreFromTrash(entry, target.path);
    }
    if (error != kOk) entry = {};
    return error;
}

}  // namespace platform
