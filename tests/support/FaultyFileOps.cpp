/*
 * Stands between the code under test and the real file operations, counting calls and striking the
 * planned ones with an error, an action or a sudden exit. Faults are planned first, through calls
 * that can be chained, and looked up as operations arrive: by kind and turn, or for a walk's
 * directories by kind and full path. Simple operations hand their real call to run(), while
 * StageCopy wraps the progress routine so that a copy can be struck midway. A mutex guards the
 * counts, because directory readers may count in parallel.
 */
#include "tests/support/FaultyFileOps.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace fopa::test {

using platform::CopyProgress;
using platform::kOk;
using platform::OsError;
using platform::Place;
using platform::StagedCopy;

FaultyFileOps& FaultyFileOps::fail(Op op, int nth, OsError error) {
    // The key is the operation with its turn, so planning the same pair again replaces the earlier
    // fault.
    faults_[{op, nth}] = {error, false, 0, {}, false, false};
    return *this;
}

FaultyFileOps& FaultyFileOps::failAfter(Op op, int nth, std::uint64_t bytes, OsError error) {
    faults_[{op, nth}] = {error, true, bytes, {}, false, false};
    return *this;
}

FaultyFileOps& FaultyFileOps::during(Op op, int nth, std::uint64_t bytes, std::function<void()> action) {
    // With kOk as its error, the fault lets the copy go on once the action has run.
    faults_[{op, nth}] = {kOk, true, bytes, std::move(action), false, false};
    return *this;
}

FaultyFileOps& FaultyFileOps::crashAt(Op op, int nth, bool after) {
    // Exactly one of the two crash flags is set, so the process ends either before the call or
    // after it.
    faults_[{op, nth}] = {kOk, false, 0, {}, !after, after};
    return *this;
}

FaultyFileOps& FaultyFileOps::failDirectory(Op op, const std::string& path, OsError error) {
    directoryFaults_[{op, path}] = {error, false, 0, {}, false, false};
    return *this;
}

FaultyFileOps& FaultyFileOps::beforeDirectory(Op op, const std::string& path, std::function<void()> action) {
    directoryFaults_[{op, path}] = {kOk, false, 0, std::move(action), false, false};
    return *this;
}

int FaultyFileOps::calls(Op op) const {
    const std::lock_guard lock(directoryMutex_);
    const auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
}

const FaultyFileOps::Fault* FaultyFileOps::next(Op op) {
    int nth = 0;
    {
        const std::lock_guard lock(directoryMutex_);
        // The count rises before the lookup, so turns start at 1 and calls that are then made to
        // fail are counted too.
        nth = ++calls_[op];
    }
    const auto it = faults_.find({op, nth});
    if (it == faults_.end()) return nullptr;
    // _Exit runs no destructors and no exit handlers, so nothing tidies up what the run had on
    // disk.
    if (it->second.crash) std::_Exit(kCrashed);
    return &it->second;
}

void FaultyFileOps::crashAfter(const Fault* fault) {
    if (fault && fault->crashAfter) std::_Exit(kCrashed);
}

OsError FaultyFileOps::run(Op op, const std::function<OsError()>& call) {
    const Fault* fault = next(op);
    // A planned error returns before the real call is made. A fault holding kOk is a crash point,
    // so the call goes ahead.
    if (fault && fault->error != kOk) return fault->error;
    const OsError error = call();
    crashAfter(fault);
    return error;
}

CopyProgress FaultyFileOps::watching(const CopyProgress& progress, const Fault& fault) {
    // A std::function may be copied, so the flag is shared: all copies of the routine agree on
    // whether the fault has struck.
    auto done = std::make_shared<bool>(false);
    return [progress, fault, done](std::uint64_t bytes) {
        // The caller's own progress runs first, and a stop it asks for wins over the planned
        // fault.
        if (progress)
            if (const OsError stop = progress(bytes); stop != kOk) return stop;
        // With bytes = 100 and reports of 64, 128 and 192, the fault strikes at 128 only: 64 is
        // too few, and at 192 the flag is already set.
        if (bytes < fault.bytes || *done) return kOk;
        *done = true;
        if (fault.action) fault.action();
        return fault.error;
    };
}

OsError FaultyFileOps::directoryFault(Op op, const std::string& path) {
    const Fault* fault = nullptr;
    {
        const std::lock_guard lock(directoryMutex_);
        ++calls_[op];
        const auto it = directoryFaults_.find({op, path});
        if (it != directoryFaults_.end()) fault = &it->second;
    }
    if (!fault) return kOk;
    // The lock is released by now, so an action that waits does not hold up other readers that
    // need to count.
    if (fault->action) fault->action();
    return fault->error;
}

platform::Directory FaultyFileOps::OpenDirectory(const std::string& path) {
    const OsError error = directoryFault(Op::OpenDirectory, path);
    return error != kOk ? platform::Directory::failed(error) : inner_.OpenDirectory(path);
}

platform::Directory FaultyFileOps::OpenSubDirectory(const platform::Directory& parent,
                                                    const std::string& name, const std::string& path) {
    const OsError error = directoryFault(Op::OpenDirectory, path);
    return error != kOk ? platform::Directory::failed(error) : inner_.OpenSubDirectory(parent, name, path);
}

platform::DirListing FaultyFileOps::ReadDirectory(const platform::Directory& directory,
                                                  const std::string& path) {
    const OsError error = directoryFault(Op::ReadDirectory, path);
    // The real read happens even when an error is planned, so the listing keeps its entries and
    // only its error is replaced.
    platform::DirListing listing = inner_.ReadDirectory(directory, path);
    if (error != kOk) listing.error = error;
    return listing;
}

OsError FaultyFileOps::CreateDir(const Place& path) {
    return run(Op::CreateDir, [&] { return inner_.CreateDir(path); });
}

OsError FaultyFileOps::RemoveDir(const Place& path) {
    return run(Op::RemoveDir, [&] { return inner_.RemoveDir(path); });
}

// The removal walk's way of removing a directory counts as RemoveDir.
OsError FaultyFileOps::RemoveEmptyChild(const platform::Directory& parent, const std::string& name,
                                        const std::string& path) {
    return run(Op::RemoveDir, [&] { return inner_.RemoveEmptyChild(parent, name, path); });
}

OsError FaultyFileOps::RemoveFile(const Place& path) {
    return run(Op::RemoveFile, [&] { return inner_.RemoveFile(path); });
}

OsError FaultyFileOps::RenameFile(const Place& source, const Place& target) {
    return run(Op::RenameFile, [&] { return inner_.RenameFile(source, target); });
}

OsError FaultyFileOps::CheckDeletable(const Place& path) {
    return run(Op::CheckDeletable, [&] { return inner_.CheckDeletable(path); });
}

OsError FaultyFileOps::StageCopy(const Place& source, const Place& target, platform::Replace replace,
                                 const CopyProgress& progress, std::unique_ptr<StagedCopy>& staged) {
    const Fault* fault = next(Op::StageCopy);
    // Only a plain failure stops the copy before it starts; a byte fault also carries an error,
    // but must wait for the progress reports.
    if (fault && !fault->afterBytes && fault->error != kOk) return fault->error;
    const CopyProgress watched = fault && fault->afterBytes ? watching(progress, *fault) : progress;
    const OsError error = inner_.StageCopy(source, target, replace, watched, staged);
    crashAfter(fault);
    return error;
}

OsError FaultyFileOps::FlushStaged(StagedCopy& staged) {
    return run(Op::FlushStaged, [&] { return inner_.FlushStaged(staged); });
}

OsError FaultyFileOps::PlaceStaged(StagedCopy& staged) {
    return run(Op::PlaceStaged, [&] { return inner_.PlaceStaged(staged); });
}

OsError FaultyFileOps::DeleteCopiedSource(StagedCopy& staged) {
    return run(Op::DeleteCopiedSource, [&] { return inner_.DeleteCopiedSource(staged); });
}

}  // namespace fopa::test
