#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/TemporaryFile.h"

namespace platform {

namespace {

void makeParents(const std::string& path) {
    // Starting at 1 skips the root: "/a/b/c" makes "/a" and "/a/b". mkdir also fails on existing
    // directories, so its result is ignored; the open reports a missing one.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

OsError openWith(const std::string& path, int flags, int& fd) {
    fd = ::open(path.c_str(), flags | O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd < 0 ? errno : kOk;
}

}  // namespace

AppendFile::~AppendFile() {
    close();
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), end_(std::exchange(other.end_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        end_ = std::exchange(other.end_, -1);
    }
    return *this;
}

OsError AppendFile::createNew(const std::string& path, AppendFile& file) {
    makeParents(path);
    file.close();
    // An existing name, even a dangling link, gives EEXIST.
    return openWith(path, O_CREAT | O_EXCL, file.fd_);
}

OsError AppendFile::openExisting(const std::string& path, AppendFile& file) {
    file.close();
    return openWith(path, 0, file.fd_);
}

OsError AppendFile::append(std::string_view bytes) {
    if (fd_ < 0) return EBADF;
    // The end is asked once: with one writer it then only moves by what this file appends.
    if (end_ < 0) end_ = lseek(fd_, 0, SEEK_END);
    const std::int64_t before = end_;
    const OsError error = posix::writeAll(fd_, bytes.data(), bytes.size());
    // A full volume may take part of the bytes: the part is cut off again, so that a reader never meets a
    // half line and a later append (once there is room) does not join its line to it.
    if (error != kOk) {
        if (before >= 0) (void)ftruncate(fd_, before);
        return error;
    }
    if (before >= 0) end_ = before + static_cast<std::int64_t>(bytes.size());
    return kOk;
}

OsError AppendFile::sync() {
    if (fd_ < 0) return EBADF;
    return fdatasync(fd_) == 0 ? kOk : errno;
}

void AppendFile::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    end_ = -1;
}

}  // namespace platform
