// What a reading of many files asks of the devices that hold them: whether a device rotates, where one
// reader at a time, in the order the files lie on it, spares the head its seeks between files.
#pragma once

#include <cstdint>

namespace platform {

enum class Rotation { Unknown, Solid, Rotating };

// Whether the block device behind `device` (the device of a FileId) rotates, as the system says of it: a
// partition answers for its disk; device-mapper, md, loop and virtual disks answer what they say of
// themselves. Unknown for the virtual disks whose host does not tell (virtio's vd*, Xen's xvd*), which claim
// to rotate whatever backs them; for a file system without a block device of its own (tmpfs, proc, network
// shares, btrfs' anonymous devices); and wherever the system tells nothing.
Rotation deviceRotation(std::uint64_t device);

}  // namespace platform
