// A fault seam over the real file operations: the Nth call of an operation fails with a chosen error, a
// copy is cut or disturbed after a number of bytes, the process dies at a step, or a walk's opening or
// reading of a named directory fails or is disturbed, so that the tests can check what a failure or a crash
// leaves behind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/FileSystem.h"

namespace fopa::test {

class FaultyFileOps final : public platform::FileOps {
public:
    enum class Op {
        CreateDir,
        RemoveDir,
        RemoveFile,
        RenameFile,
        CheckDeletable,
        StageCopy,
        FlushStaged,
        PlaceStaged,
        DeleteCopiedSource,
        OpenDirectory,  // a walk's root or one of its sub-directories
        ReadDirectory,
    };
    // The exit status of a process that a crash point stopped.
    static constexpr int kCrashed = 86;

    explicit FaultyFileOps(platform::FileOps& inner = platform::systemFileOps()) : inner_(inner) {}

    // The nth call (1 = the first) of `op` fails with `error` and does nothing.
    FaultyFileOps& fail(Op op, int nth, platform::OsError error);
    // The nth StageCopy runs, but is aborted with `error` at its first progress report of at least `bytes`,
    // as a full disk or a read error would stop it.
    FaultyFileOps& failAfter(Op op, int nth, std::uint64_t bytes, platform::OsError error);
    // The nth StageCopy runs `action` at its first progress report of at least `bytes`, then goes on (a
    // writer that changes the source during its copy).
    FaultyFileOps& during(Op op, int nth, std::uint64_t bytes, std::function<void()> action);
    // The process ends at once (no clean-up, as a crash or a kill would) before the nth call of `op`, or
    // just after it when `after` is set. For a forked child.
    FaultyFileOps& crashAt(Op op, int nth, bool after = false);
    // The directory operations of a walk, whose readers run side by side, are known by the directory's full
    // path rather than by their turn (the faults above never strike them). Opening or reading `path` fails
    // with `error` (a failed read has read what it could, as one cut short does).
    FaultyFileOps& failDirectory(Op op, const std::string& path, platform::OsError error);
    // `action` runs just before `path` is opened or read, then the operation goes on (a directory removed,
    // locked or slow to answer meanwhile).
    FaultyFileOps& beforeDirectory(Op op, const std::string& path, std::function<void()> action);

    int calls(Op op) const;

    bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
    platform::Directory OpenDirectory(const std::string& path) override;
    platform::Directory OpenSubDirectory(const platform::Directory& parent, const std::string& name,
                                         const std::string& path) override;
    platform::DirListing ReadDirectory(const platform::Directory& directory,
                                       const std::string& path) override;
    platform::OsError CreateDir(const platform::Place& path) override;
    platform::OsError RemoveDir(const platform::Place& path) override;
    platform::OsError RemoveEmptyChild(const platform::Directory& parent, const std::string& name,
                                       const std::string& path) override;
    platform::OsError RemoveFile(const platform::Place& path) override;
    bool FileIsReadOnly(const platform::Place& path) override { return inner_.FileIsReadOnly(path); }
    platform::OsError RenameFile(const platform::Place& source, const platform::Place& target) override;
    platform::OsError CheckDeletable(const platform::Place& path) override;
    platform::OsError StageCopy(const platform::Place& source, const platform::Place& target,
                                platform::Replace replace, const platform::CopyProgress& progress,
                                std::unique_ptr<platform::StagedCopy>& staged) override;
    platform::OsError FlushStaged(platform::StagedCopy& staged) override;
    platform::OsError PlaceStaged(platform::StagedCopy& staged) override;
    platform::OsError DeleteCopiedSource(platform::StagedCopy& staged) override;
    void BeginRun() override { inner_.BeginRun(); }
    void EndRun() override { inner_.EndRun(); }
    // The nth call is the nth of the list only when the entries run one after the other.
    bool ThreadSafe() const override { return false; }

private:
    struct Fault {
        platform::OsError error = platform::kOk;
        bool afterBytes = false;
        std::uint64_t bytes = 0;
        std::function<void()> action;
        bool crash = false;
        bool crashAfter = false;
    };
    // Counts the call and dies at a crash point before it; the fault planned for it, if any.
    const Fault* next(Op op);
    // Dies when the fault is a crash point after its call.
    static void crashAfter(const Fault* fault);
    // The operation's own result, unless the fault replaces it.
    platform::OsError run(Op op, const std::function<platform::OsError()>& call);
    // The progress routine that cuts or disturbs the copy for a byte fault.
    static platform::CopyProgress watching(const platform::CopyProgress& progress, const Fault& fault);
    // Counts the directory operation and runs its planned action; the error planned for it, if any.
    platform::OsError directoryFault(Op op, const std::string& path);

    platform::FileOps& inner_;
    std::map<std::pair<Op, int>, Fault> faults_;
    std::map<Op, int> calls_;
    // Set before the walk, then only read by its readers.
    std::map<std::pair<Op, std::string>, Fault> directoryFaults_;
    mutable std::mutex directoryMutex_;  // guards calls_: a walk's readers count side by side
};

}  // namespace fopa::test
