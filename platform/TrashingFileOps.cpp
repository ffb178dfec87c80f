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

}  // namespace

ActionEffects TrashingFileOps::takeEffects() {
    return std::exchange(effects_, {});
}

OsError TrashingFileOps::CreateDir(const Place& path) {
    effects_ = {};
    return inner_.CreateDir(path);
}

OsError TrashingFileOps::RemoveDir(const Place& path) {
    effects_ = {};
    effects_.removed = fileState(path.path);
    return inner_.RemoveDir(path);
}

OsError TrashingFileOps::DeleteFile(const Place& path) {
    effects_ = {};
    effects_.removed = fileState(path.path);
    if (!trash_) return inner_.DeleteFile(path);
    // The trash keeps deletion's rules: a read-only file is protected by its attribute.
    if (effects_.removed && effects_.removed->isRegular && inner_.FileIsReadOnly(path)) return EACCES;
    return moveToTrash(path, effects_.trashed);
}

OsError TrashingFileOps::MoveFile(const Place& source, const Place& target) {
    effects_ = {};
    return inner_.MoveFile(source, target);
}

OsError TrashingFileOps::StageCopy(const Place& source, const Place& target, Replace replace,
                                   const CopyProgress& progress, std::unique_ptr<StagedCopy>& staged) {
    effects_ = {};
    const OsError error = inner_.StageCopy(source, target, replace, progress, staged);
    staged_ = error == kOk ? staged.get() : nullptr;
    target_ = target.path;
    targetRoot_ = target.root;
    return error;
}

OsError TrashingFileOps::PlaceStaged(StagedCopy& staged) {
    if (&staged != staged_) return inner_.PlaceStaged(staged);  // staged elsewhere: nothing known of it
    const std::string target = target_;
    const Place place(target, targetRoot_);
    const bool existed = isFileOrLink(fileState(target));
    const OsError error =
        trash_ && existed ? placeOverTrashedTarget(staged, place) : inner_.PlaceStaged(staged);
    if (error == kOk) effects_.replaced = existed;
    return error;
}

OsError TrashingFileOps::placeOverTrashedTarget(StagedCopy& staged, const Place& target) {
    TrashEntry entry;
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
    if (error == kOk) effects_.trashed = entry;
    return error;
}

}  // namespace platform
