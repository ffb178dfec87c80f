// The file operations of a run with the trash setting: the two places where a user's file is destroyed, a
// deletion and the replacement of a target, send it to the trash of its volume instead; everything else is
// passed on as it is. Whatever the setting, it notes what each action did that its undo needs.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/FileSystem.h"
#include "platform/Trash.h"

namespace platform {

class TrashingFileOps final : public FileOps {
public:
    // With `trash` false nothing goes to the trash: deletions and replacements are final, as they always
    // were.
    TrashingFileOps(FileOps& inner, bool trash) : inner_(inner), trash_(trash) {}

    // The operations the calling thread makes from now on belong to `action` (any address that tells the
    // run's actions apart, such as its plan entry): actions run side by side, and two of them may share a
    // source or a target, so only the action itself tells whose effects are whose.
    void beginAction(const void* action);
    // What the operations of `action` did; forgotten afterwards.
    ActionEffects takeEffects(const void* action);

    bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
    Directory OpenDirectory(const std::string& path) override { return inner_.OpenDirectory(path); }
    Directory OpenSubDirectory(const Directory& parent, const std::string& name,
                               const std::string& path) override {
        return inner_.OpenSubDirectory(parent, name, path);
    }
    DirListing ReadDirectory(const Directory& directory, const std::string& path) override {
        return inner_.ReadDirectory(directory, path);
    }
    OsError RemoveEmptyChild(const Directory& parent, const std::string& name,
                             const std::string& path) override {
        return inner_.RemoveEmptyChild(parent, name, path);
    }
    OsError CreateDir(const Place& path) override;
    OsError RemoveDir(const Place& path) override;
    // A read-only file is refused (EACCES) as a deletion refuses it; the file goes to the trash otherwise.
    OsError RemoveFile(const Place& path) override;
    bool FileIsReadOnly(const Place& path) override { return inner_.FileIsReadOnly(path); }
    OsError RenameFile(const Place& source, const Place& target) override;
    OsError CheckDeletable(const Place& path) override { return inner_.CheckDeletable(path); }
    OsError StageCopy(const Place& source, const Place& target, Replace replace, const CopyProgress& progress,
                      std::unique_ptr<StagedCopy>& staged) override;
    OsError FlushStaged(StagedCopy& staged) override { return inner_.FlushStaged(staged); }
    // An existing target first gets a second name in the trash, then the copy takes its place: the target's
    // name never stands empty, and a copy that cannot take it leaves the target as it was.
    OsError PlaceStaged(StagedCopy& staged) override;
    OsError PlaceStagedIfFree(StagedCopy& staged) override { return inner_.PlaceStagedIfFree(staged); }
    // A move's source is not destroyed, it lives on as the copy: not for the trash.
    OsError DeleteCopiedSource(StagedCopy& staged) override;

    void BeginRun() override { inner_.BeginRun(); }
    void EndRun() override { inner_.EndRun(); }
    bool ThreadSafe() const override { return inner_.ThreadSafe(); }
    bool KeepsWhatItDestroys() const override { return trash_; }

private:
    // A staged copy, until PlaceStaged puts it in place.
    struct Staging {
        const void* action = nullptr;
        std::string target;
        std::size_t targetRoot = Place::kParentIsRoot;
    };

    OsError placeOverTrashedTarget(StagedCopy& staged, const Place& target, TrashEntry& entry);
    // The effects of the calling thread's action become `effects`.
    void record(const ActionEffects& effects);
    std::optional<Staging> stagingOf(const StagedCopy& staged);

    FileOps& inner_;
    bool trash_;
    std::mutex mutex_;                                        // guards the two below
    std::unordered_map<const void*, ActionEffects> effects_;  // by action
    std::unordered_map<const StagedCopy*, Staging> staged_;
};

}  // namespace platform
