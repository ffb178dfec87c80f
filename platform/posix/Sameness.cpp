/*
 * Compares two files by content and by extended attributes, and works out the permission bits a
 * new directory gets under the process's umask. The content check folds failure into "different",
 * while the other two answer nothing when the system can't tell them. Attributes are first
 * gathered into a sorted list for each path, then the lists are compared whole.
 */
#include "platform/Sameness.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {

// False also covers a file that can't be opened or read, so only true is a firm answer. Two empty
// files are the same.
bool sameBytes(const std::string& first, const std::string& second) {
    ReadStream a;
    ReadStream b;
    if (a.open(first) != kOk || b.open(second) != kOk) return false;
    constexpr std::size_t kChunk = std::size_t{1} << 18;
    // Kept per thread: zeroing half a megabyte for each pair would cost more than comparing small files.
    thread_local std::vector<unsigned char> bufferA(kChunk);
    thread_local std::vector<unsigned char> bufferB(kChunk);
    for (;;) {
        OsError errorA = kOk;
        OsError errorB = kOk;
        const std::size_t readA = a.read(bufferA.data(), kChunk, errorA);
        const std::size_t readB = b.read(bufferB.data(), kChunk, errorB);
        if (errorA != kOk || errorB != kOk || readA != readB) return false;
        if (readA == 0) return true;
        // Only the first readA bytes count: beyond them the buffers still hold an earlier chunk,
        // or an earlier pair of files.
        if (!std::equal(bufferA.begin(), bufferA.begin() + static_cast<std::ptrdiff_t>(readA),
                        bufferB.begin()))
            return false;
    }
}

namespace {

// Calls read(buffer, capacity) with a buffer grown until the answer fits; nothing on a failure.
template <typename Read>
std::optional<std::string> filled(Read read) {
    std::string buffer;
    for (;;) {
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(needed));
        const ssize_t size = read(buffer.data(), buffer.size());
        if (size >= 0) {
            buffer.resize(static_cast<std::size_t>(size));
            return buffer;
        }
        if (errno != ERANGE) return std::nullopt;  // grew between the two calls: ask again
    }
}

// A file system without attributes holds none: that is an answer, not a failure.
bool noAttributes(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The l-calls look at a symbolic link itself, not its target. An empty list means no attributes;
// nothing means they could not be read.
std::optional<Attributes> attributesOf(const std::string& path) {
    const auto names = filled(
        [&](char* buffer, std::size_t capacity) { return llistxattr(path.c_str(), buffer, capacity); });
    if (!names) return noAttributes(errno) ? std::optional<Attributes>(Attributes{}) : std::nullopt;
    Attributes attributes;
    // The list is names each ended by a NUL: for "user.a\0user.b\0", at goes 0, 7, 14 and stops at
    // the size.
    for (std::size_t at = 0; at < names->size();) {
        const std::string name(names->c_str() + at);
        at += name.size() + 1;
        const auto value = filled([&](char* buffer, std::size_t capacity) {
            return lgetxattr(path.c_str(), name.c_str(), buffer, capacity);
        });
        if (!value) {
            if (errno == ENODATA) continue;  // removed since it was listed
            return std::nullopt;
        }
        attributes.emplace_back(name, *value);
    }
    // The listing order is not guaranteed to match between files, and the comparison of the
    // vectors depends on order.
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

}  // namespace

std::optional<bool> sameExtendedAttributes(const std::string& first, const std::string& second) {
    const auto a = attributesOf(first);
    const auto b = attributesOf(second);
    if (!a || !b) return std::nullopt;
    return *a == *b;
}

// Read from /proc because umask() reports the mask only by replacing it, for every thread at once.
std::optional<std::uint32_t> newDirectoryMode() {
    std::ifstream status("/proc/self/status");
    constexpr std::string_view kKey = "Umask:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        try {
            // The field is octal and stoul skips the blank before it: 0022 gives 0777 & ~0022 =
            // 0755. Text without digits throws.
            return 0777U & ~static_cast<std::uint32_t>(std::stoul(line.substr(kKey.size()), nullptr, 8));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace platform
