// What the file system holds below a directory, each entry looked at once and no link followed: for the
// two-way synchronisation, which compares whole trees with what it remembers of them. No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace platform {

struct EntryFacts {
    bool isDirectory = false;
    std::int64_t size = 0;     // bytes of a file, 0 for a directory
    std::int64_t mtimeNs = 0;  // modification time, nanoseconds since the epoch
    FileId id;
};

// Relative path ("/sub/name") to its facts, for every regular file and directory below the root (links
// and other kinds are left out, as the scans leave them).
using TreeFacts = std::unordered_map<std::string, EntryFacts>;

// Walks `root` depth-first, holding one open directory a level. kOk, or the error of the root or of the
// first directory that could not be read (`facts` then holds what was read before it).
OsError treeFacts(const std::string& root, TreeFacts& facts);

// Whether the volume holding `path` keeps modification times to two seconds only (FAT).
bool hasTwoSecondTimes(const std::string& path);
// Whether the volume holding `path` takes names equal up to letter case for one file (FAT, exFAT, NTFS,
// SMB shares).
bool hasCaselessNames(const std::string& path);

}  // namespace platform
