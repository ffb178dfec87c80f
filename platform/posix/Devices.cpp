// Rotation of block devices, from sysfs.
#include "platform/Devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/posix/Fd.h"

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif

namespace platform {

#if defined(__linux__)

namespace {

// The first byte of a sysfs attribute; nothing when it cannot be read, or is not sysfs' (a /sys that some
// container mounted over is no witness of the devices).
std::optional<char> sysfsByte(const std::string& path) {
    const posix::Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    struct statfs fs;
    if (fstatfs(file.get(), &fs) != 0 || fs.f_type != SYSFS_MAGIC) return std::nullopt;
    char byte = 0;
    if (posix::retryOnInterrupt([&] { return read(file.get(), &byte, 1); }) != 1) return std::nullopt;
    return byte;
}

// Virtual disks whose rotation the host does not pass on: virtio_blk (vda, vdb1) and Xen (xvda) say what
// their driver assumes, whatever backs them. A real disk (sd*, nvme*, mmcblk*) is believed.
bool hostHidesRotation(std::string_view name) {
    constexpr std::array<std::string_view, 2> kVirtualDisks = {"vd", "xvd"};
    for (const std::string_view prefix : kVirtualDisks)
        if (name.starts_with(prefix)) return true;
    return false;
}

// The kernel's name of the block device whose sysfs directory is `node` ("vda1" for a partition).
std::string blockName(const std::string& node) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(node, error);
    return error ? std::string() : real.filename().string();
}

}  // namespace

Rotation deviceRotation(std::uint64_t device) {
    const auto dev = static_cast<dev_t>(device);
    // Major 0 numbers the anonymous devices of file systems without a disk.
    if (major(dev) == 0) return Rotation::Unknown;
    const std::string node =
        "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    if (hostHidesRotation(blockName(node))) return Rotation::Unknown;
    // A disk has its queue; a partition has none and lies in its disk's directory.
    std::optional<char> rotational = sysfsByte(node + "/queue/rotational");
    if (!rotational) rotational = sysfsByte(node + "/../queue/rotational");
    if (rotational == '1') return Rotation::Rotating;
    if (rotational == '0') return Rotation::Solid;
    return Rotation::Unknown;
}

#else

Rotation deviceRotation(std::uint64_t) {
    return Rotation::Unknown;
}

#endif

}  // namespace platform
