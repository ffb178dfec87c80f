// Planned-action lists and the drive test that picks the move kind.
#include <utility>

#include "core/Func.h"
#include "platform/FileSystem.h"

namespace fopa {

namespace {

// A root longer than its path, or than the field holds, is no root: the parent directory is trusted.
std::uint32_t rootLength(std::size_t root, const std::string& path) {
    return root <= path.size() && root < kNoRoot ? static_cast<std::uint32_t>(root) : kNoRoot;
}

}  // namespace

act& addAction(ActionLists& lists, ActList& list, std::int32_t kind, std::string src, std::string dst,
               std::int64_t size, std::size_t srcRoot, std::size_t dstRoot) {
    // Removal lists are read from the head, so each new removal goes in front: children, found after their
    // parents, are then removed first.
    act& entry = kind == ACT_RMDIR ? list.prepend() : list.append();
    entry.kind = kind;
    entry.srcRoot = rootLength(srcRoot, src);
    entry.dstRoot = rootLength(dstRoot, dst);
    entry.src = std::move(src);
    entry.dst = std::move(dst);
    entry.size = size;
    if (kind == ACT_COPY) lists.copyTotalKB += size / 1024;  // C++ division truncates toward zero
    return entry;
}

bool onDifferentDrives(const std::string& first, const std::string& second) {
    const auto firstDevice = platform::deviceOf(first);
    const auto secondDevice = platform::deviceOf(second);
    // A device that cannot be found counts as the same drive: the rename is then tried, and a real
    // cross-device failure (EXDEV) still falls back to the copy-then-delete move at execution.
    if (!firstDevice || !secondDevice) return false;
    return *firstDevice != *secondDevice;
}

namespace {

// The directory part of a file's path ("/" for a top-level name, "" for a bare name).
std::string directoryOf(const std::string& file) {
    const std::size_t separator = file.rfind(platform::kSep);
    if (separator == std::string::npos) return {};
    return separator == 0 ? std::string(1, platform::kSep) : file.substr(0, separator);
}

}  // namespace

std::optional<std::uint64_t> DriveCache::deviceOf(const std::string& path) {
    const auto [it, inserted] = devices_.try_emplace(path);
    if (inserted) it->second = platform::deviceOf(path.empty() ? std::string(".") : path);
    return it->second;
}

bool DriveCache::onDifferentDrives(const std::string& sourceFile, const std::string& target) {
    const auto sourceDevice = deviceOf(directoryOf(sourceFile));
    const auto targetDevice = deviceOf(target);
    if (!sourceDevice || !targetDevice) return false;  // as the uncached test
    return *sourceDevice != *targetDevice;
}

}  // namespace fopa
