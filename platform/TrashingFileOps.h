// The file operations of a run with the trash setting: the two places where a user's file is destroyed, a
// deletion and the replacement of a target, send it to the trash of its volume instead; everything else is
// passed on as it is. Whatever the setting, it notes what each action did that its undo needs.
#pragma once

#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Trash.h"

namespace platform {

class TrashingFileOps final : public FileOps {
public:
    // With `trash` false nothing goes to the trash: deletions and replacements are final, as they always
    // were.
    TrashingFileOps(FileOps& inner, bool trash) : inner_(inner), trash_(trash) {}

    // What the operations since the last call did; starts afresh.
    ActionEffects takeEffects();

    bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
    OsError CreateDir(const Place& path) override;
    OsError RemoveDir(const Place& path) override;
    // A read-only file is refused (EACCES) as a deletion refuses it; the file goes to the trash otherwise.
    OsError DeleteFile(const Place& path) override;
    bool FileIsReadOnly(const Place& path) override { return inner_.FileIsReadOnly(path); }
    OsError MoveFile(const Place& source, const Place& target) override;
    OsError CheckDeletable(const Place& path) override { return inner_.CheckDeletable(path); }
    OsError StageCopy(const Place& source, const Place& target, Replace replace, const CopyProgress& progress,
                      std::unique_ptr<StagedCopy>& staged) override;
    OsError FlushStaged(StagedCopy& staged) override { return inner_.FlushStaged(staged); }
    // An existing target first gets a second name in the trash, then the copy takes its place: the target's
    // name never stands empty, and a copy that cannot take it leaves the target as it was.
    OsError PlaceStaged(StagedCopy& staged) override;
    // A move's source is not destroyed, it lives on as the copy: not for the trash.
    OsError DeleteCopiedSource(StagedCopy& staged) override { return inner_.DeleteCopiedSource(staged); }

private:
    OsError placeOverTrashedTarget(StagedCopy& staged, const Place& target);

    FileOps& inner_;
    bool trash_;
    ActionEffects effects_;
    // The target of the copy staged last, which PlaceStaged puts in place.
    const StagedCopy* staged_ = nullptr;
    std::string target_;
    std::size_t targetRoot_ = Place::kParentIsRoot;
};

}  // namespace platform
