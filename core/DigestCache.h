// Digests kept from one search to the next, so that a file that has not changed is not read again. A digest
// is found only under the whole version of its file (device, inode, size, modification and change times to
// the nanosecond): a file rewritten in place, even keeping its size and modification time, has moved its
// change time, and a new file under a reused inode number has its own. The file that keeps them is ours
// alone and checked whole before use; anything else found there is ignored and replaced, never trusted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/md5.h"
#include "platform/FileSystem.h"

namespace fopa {

class DigestCache {
public:
    // A bound of some 56 MiB on disk: room for the files of a few large trees.
    static constexpr std::size_t kMaxEntries = std::size_t{1} << 20;
    // A file changed less than this before it was looked at could change again within the same tick of
    // the file system's clock, under the same version: its digest is not kept.
    static constexpr std::chrono::nanoseconds kSettled = std::chrono::seconds(2);

    // The digests kept in `path` ("" for a cache that lives in memory only), loaded at the first use: a
    // search that looks up no digest never holds them. A file that is missing, not ours alone, damaged or
    // of another format leaves the cache empty (why: ignoredBecause()).
    explicit DigestCache(std::string path, std::size_t maxEntries = kMaxEntries,
                         std::chrono::nanoseconds settled = kSettled);
    DigestCache(const DigestCache&) = delete;
    DigestCache& operator=(const DigestCache&) = delete;

    // The cache of this user: "digests" in the program's cache directory ("" path without a home).
    static std::string userPath();

    // The digest kept for exactly that version of a file. Safe from any thread.
    std::optional<md5::Digest> find(const platform::FileVersion& version) const;
    // What the opening block of that version of a file hashed to, kept for a file that never needed its
    // digest (its block told it from every file of its size). Safe from any thread.
    std::optional<std::uint64_t> findBlock(const platform::FileVersion& version) const;
    // Keeps the digest read from a file whose version was `before` when the reading started and `after`
    // when it ended; nothing is kept unless both are the same and the file had settled. Safe from any
    // thread.
    void add(const platform::FileVersion& before, const platform::FileVersion& after,
             const md5::Digest& digest);
    // The same for the hash of a file's opening block.
    void addBlock(const platform::FileVersion& before, const platform::FileVersion& after,
                  std::uint64_t block);

    // Writes the cache back in one piece: what this process used or added first, then what another
    // process saved meanwhile, then the rest, up to the bound. kOk when nothing needed writing.
    platform::OsError save();

    std::size_t size() const;
    // Why the file found at load was not used; kOk when it was used or there was none.
    platform::OsError ignoredBecause() const {
        load();
        return ignored_;
    }

    struct Record {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        md5::Digest digest{};
        bool blockOnly = false;  // `digest` holds the hash of the opening block in its first 8 bytes
    };

private:
    const std::string path_;
    const std::size_t maxEntries_;
    const std::chrono::nanoseconds settled_;
    mutable std::once_flag loadOnce_;
    mutable platform::OsError ignored_ = platform::kOk;
    mutable std::vector<Record> loaded_;                 // sorted by version; never changed after load
    mutable std::unique_ptr<std::atomic<bool>[]> used_;  // by position in loaded_
    struct VersionHash {
        std::size_t operator()(const platform::FileVersion& v) const;
    };
    mutable std::mutex mutex_;  // guards added_
    std::unordered_map<platform::FileVersion, md5::Digest, VersionHash> added_;
    std::unordered_map<platform::FileVersion, std::uint64_t, VersionHash> addedBlocks_;
    void load() const;
    std::optional<md5::Digest> findLoaded(const platform::FileVersion& version, bool blockOnly) const;
    bool settledAndSame(const platform::FileVersion& before, const platform::FileVersion& after) const;
};

// The digest of the file at `path` through the cache: the kept one when its version matches, else
// `compute(path)`, kept when the file stayed as it was while it was read.
std::optional<md5::Digest> cachedDigest(
    DigestCache& cache, const std::string& path,
    const std::function<std::optional<md5::Digest>(const std::string&)>& compute);

// The cache file's bytes for these records and the records of such bytes (nullopt when they are not a
// whole cache file): kept apart so that the tests can damage a file on purpose.
std::string encodeDigestCache(const std::vector<DigestCache::Record>& records);
std::optional<std::vector<DigestCache::Record>> decodeDigestCache(const std::string& bytes);

}  // namespace fopa
