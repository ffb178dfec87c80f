// A temporary file beside its final name, for everything that must appear whole or not at all: copies,
// scripts, logs, the profile store.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

#include "platform/Platform.h"
#include "platform/posix/Fd.h"

namespace platform::posix {

// A hidden file in a directory, removed when it goes out of scope unless it was renamed into place or kept.
class TemporaryFile {
public:
    // `prefix` goes before the random name: the directory's path when dirFd is AT_FDCWD.
    explicit TemporaryFile(int dirFd, std::string prefix = {}) : dirFd_(dirFd), prefix_(std::move(prefix)) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file under a fresh random name, for writing, with `mode` (the umask applies).
    OsError create(mode_t mode = 0600);
    int fd() const { return file_.get(); }
    const std::string& name() const { return name_; }
    // Closes it, reporting close's own error.
    OsError close() { return file_.closeChecked(); }
    // Renames it over `leaf` in the same directory, replacing what is there.
    OsError renameOver(const char* leaf);
    // Closes it and leaves it in place; returns its name.
    std::string keep();

private:
    int dirFd_;
    std::string prefix_;
    Fd file_;
    std::string name_;
};

// A fresh hidden name of the form ".fopa-XXXXXX.tmp", which isOurTemporaryName recognises.
std::string randomTemporaryName();

// Writes every byte, retrying short and interrupted writes. kOk or the write's error.
OsError writeAll(int fd, const char* data, std::size_t size);

}  // namespace platform::posix
