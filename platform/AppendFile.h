// A file that only grows: each append is one write handed to the system at once, so a process that dies
// after it leaves the bytes in the file (a journal kept as the work goes). One writer at a time (the callers
// hold their own lock, and the journals' lock keeps other processes out): the file keeps track of its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace platform {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Creates a file that must not exist yet (EEXIST otherwise), readable by its owner only, creating the
    // missing directories above it (0700).
    static OsError createNew(const std::string& path, AppendFile& file);
    // Opens an existing file for appending.
    static OsError openExisting(const std::string& path, AppendFile& file);

    bool isOpen() const { return fd_ >= 0; }
    // Appends every byte, or none: kOk or the write's error, the file then as it was.
    OsError append(std::string_view bytes);
    // Hands what was appended to the disk (the data and the size, not the other times); kOk or the error.
    OsError sync();
    void close();

private:
    int fd_ = -1;
    std::int64_t end_ = -1;  // where the next append starts, -1 until asked
};

}  // namespace platform
