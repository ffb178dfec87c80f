// An exclusive lock between processes, on a lock file of its own. Two uses: a file that each of them
// rewrites whole (read, change, write back) is changed by one at a time, the others waiting, so none writes
// back a copy that misses another's change; and a piece of work only one of them may do at a time, where a
// second one is told at once that the first is at it instead of waiting for it to end. No Qt here.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace platform {

// The lock is taken on a lock file of its own, never on the file it guards: that file is replaced by a
// rename, and a lock on the replaced file would not keep out whoever opens the new one. The lock file stays
// (removing it would let a waiter lock a name no newcomer opens any more). Held until release() or the
// end of the object. Two FileLocks on one path conflict even within one process.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the lock file at `path` (made 0600 when there is none) and waits for the lock. Whatever is at
    // `path` is used only when it is a regular file: a symbolic link, even to one, gives kErrLinkMet and is
    // never followed; a directory, fifo, socket or device gives kErrNotRegular and is never opened for
    // writing. kOk once the lock is held. A lock held before is released first.
    OsError acquire(const std::string& path);
    // As acquire, but never waits: kErrBusy at once while another holds the lock.
    OsError tryAcquire(const std::string& path);
    // After a failure, whether something was at the path (the lock file itself is at fault, or is held), or
    // nothing was and none could be made there (as no other file could: a missing or unwritable directory).
    bool fileMet() const { return fileMet_; }
    bool held() const { return fd_ >= 0; }
    void release();

private:
    OsError lock(const std::string& path, bool wait);

    int fd_ = -1;
    bool fileMet_ = false;
};

}  // namespace platform
