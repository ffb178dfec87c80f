/*
 * Keeps digests and opening-block hashes of files between runs, keyed by file version (device,
 * inode, size, two times), so that an unchanged file need not be read again. Records loaded from
 * disk sit in a sorted vector that lookups only read, without a lock; what this process adds goes
 * into two maps guarded by the mutex. Loading happens once, at the first lookup or addition.
 * save() merges the loaded records, the added ones and the file's present content, and replaces
 * the file. cachedDigest() wraps the whole path for one file: look up, else compute and add.
 */
#include "core/DigestCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/PrivateFiles.h"

namespace fopa {

namespace {

// 03: the opening blocks of files longer than the block are hashed by XXH3, no longer by MD5; a file of
// the format before holds block hashes of the other kind and is rebuilt as any other format would be.
constexpr std::string_view kMagic = "FoPaDC03";
// The sum of the fields as encodeRecords writes them, not sizeof(Record), which may include
// padding. With a 16-byte MD5 digest a record takes 5 * 8 + 16 + 1 = 57 bytes. A field added to
// the format must be counted here, written in encodeRecords and read in decodeDigestCache in the
// same order.
constexpr std::size_t kRecordSize = 5 * sizeof(std::uint64_t) + sizeof(md5::Digest) + 1;
constexpr std::size_t kHeaderSize = kMagic.size() + sizeof(std::uint64_t);
constexpr std::size_t kTrailerSize = sizeof(md5::Digest);

// The key of a record: everything but the digest. As blockOnly is part of it, a file may have a
// full digest and a block hash side by side. The tuple holds references, so the record must
// outlive it.
auto versionOf(const DigestCache::Record& r) {
    return std::tie(r.device, r.inode, r.size, r.modifiedNs, r.changedNs, r.blockOnly);
}

// The one order that the file, the binary search and the merge in save() share; changing it makes
// decodeDigestCache refuse the files already written.
bool before(const DigestCache::Record& a, const DigestCache::Record& b) {
    return versionOf(a) < versionOf(b);
}

DigestCache::Record recordOf(const platform::FileVersion& v, const md5::Digest& digest = {},
                             bool blockOnly = false) {
    return {v.id.device, v.id.inode, v.size, v.modifiedNs, v.changedNs, digest, blockOnly};
}

// A block hash travels in the digest field, in its first eight bytes with the rest zero, so that
// both kinds share one record layout; blockOf takes it out again.
md5::Digest blockDigest(std::uint64_t block) {
    md5::Digest d{};
    std::memcpy(d.data(), &block, sizeof block);
    return d;
}

std::uint64_t blockOf(const md5::Digest& d) {
    std::uint64_t block;
    std::memcpy(&block, d.data(), sizeof block);
    return block;
}

// Raw bytes in the machine's own byte order, so T must be trivially copyable.
template <typename T>
void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies instead of casting the pointer, since records of odd length leave most fields unaligned.
// Nothing is checked against the end: the caller must have verified the length first.
template <typename T>
T take(const char*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// The system clock, because the result is compared with file times.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind(platform::kSep);
    return slash == std::string::npos || slash == 0 ? std::string(1, platform::kSep) : path.substr(0, slash);
}

// The records of the file at `path` when it is ours alone and whole; why not otherwise (ENOENT: none).
// Its directory must be ours alone too: where others may write, they could put another file of ours in
// its place.
platform::OsError readRecords(const std::string& path, std::vector<DigestCache::Record>& records) {
    std::string bytes;
    if (const platform::OsError error = platform::checkPrivateDirectory(parentOf(path));
        error != platform::kOk)
        return error;
    if (const platform::OsError error = platform::readPrivateFile(path, bytes); error != platform::kOk)
        return error;
    auto decoded = decodeDigestCache(bytes);
    // Any damage gets one error distinct from ENOENT, which lets save() tell a file to remove from
    // no file at all.
    if (!decoded) return EBADMSG;
    records = std::move(*decoded);
    return platform::kOk;
}

}  // namespace

namespace {

// The file's bytes for `count` records, the i-th given by `recordAt(i)`: written straight from what holds
// them, with no copy of the records on the side.
template <typename RecordAt>
std::string encodeRecords(std::size_t count, const RecordAt& recordAt) {
    std::string out;
    out.reserve(kHeaderSize + count * kRecordSize + kTrailerSize);
    out.append(kMagic);
    put(out, static_cast<std::uint64_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const DigestCache::Record& r = recordAt(i);
        put(out, r.device);
        put(out, r.inode);
        put(out, r.size);
        put(out, r.modifiedNs);
        put(out, r.changedNs);
        put(out, r.digest);
        put(out, static_cast<std::uint8_t>(r.blockOnly ? 1 : 0));
    }
    // The checksum covers all that precedes it, magic and count included; it is computed before
    // the append changes the string.
    put(out, md5::digestOf(out));
    return out;
}

}  // namespace

std::string encodeDigestCache(const std::vector<DigestCache::Record>& records) {
    return encodeRecords(records.size(),
                         [&](std::size_t i) -> const DigestCache::Record& { return records[i]; });
}

std::optional<std::vector<DigestCache::Record>> decodeDigestCache(const std::string& bytes) {
    if (bytes.size() < kHeaderSize + kTrailerSize || !std::string_view(bytes).starts_with(kMagic))
        return std::nullopt;
    const char* at = bytes.data() + kMagic.size();
    const auto count = take<std::uint64_t>(at);
    // The division bounds the count before it is multiplied, so a huge count cannot wrap round to
    // a matching size. For 146 bytes, (146 - 16 - 16) / 57 allows at most 2 records, and the
    // equality then demands exactly 2.
    if (count > (bytes.size() - kHeaderSize - kTrailerSize) / kRecordSize ||
        kHeaderSize + count * kRecordSize + kTrailerSize != bytes.size())
        return std::nullopt;
    const std::string_view body(bytes.data(), bytes.size() - kTrailerSize);
    const md5::Digest sum = md5::digestOf(body);
    if (std::memcmp(sum.data(), body.data() + body.size(), sum.size()) != 0) return std::nullopt;
    std::vector<DigestCache::Record> records(static_cast<std::size_t>(count));
    for (DigestCache::Record& r : records) {
        r.device = take<std::uint64_t>(at);
        r.inode = take<std::uint64_t>(at);
        r.size = take<std::int64_t>(at);
        r.modifiedNs = take<std::int64_t>(at);
        r.changedNs = take<std::int64_t>(at);
        r.digest = take<md5::Digest>(at);
        const auto kind = take<std::uint8_t>(at);
        if (kind > 1) return std::nullopt;
        r.blockOnly = kind == 1;
    }
    // Looked up by halving: a file out of order or with a version twice was not written by us.
    const auto notAfter = [](const DigestCache::Record& a, const DigestCache::Record& b) {
        return !before(a, b);
    };
    if (std::adjacent_find(records.begin(), records.end(), notAfter) != records.end()) return std::nullopt;
    return records;
}

DigestCache::DigestCache(std::string path, std::size_t maxEntries, std::chrono::nanoseconds settled)
    : path_(std::move(path)), maxEntries_(maxEntries), settled_(settled) {}

// Once this has run, loaded_ keeps its size and order, which is why lookups need no lock and why
// used_ can match it index for index. A missing file is a normal start; any other error is kept in
// ignored_ and the cache starts empty.
void DigestCache::load() const {
    std::call_once(loadOnce_, [this] {
        if (!path_.empty()) {
            ignored_ = readRecords(path_, loaded_);
            if (ignored_ == ENOENT) ignored_ = platform::kOk;
            if (ignored_ != platform::kOk) loaded_.clear();
        }
        used_ = std::make_unique<std::atomic<bool>[]>(loaded_.size());
    });
}

// Multiplying before each mix makes the position of a part count, so two versions with their times
// swapped do not hash alike by construction.
std::size_t DigestCache::VersionHash::operator()(const platform::FileVersion& v) const {
    std::size_t h = std::hash<std::uint64_t>{}(v.id.inode);
    for (const std::uint64_t part :
         {v.id.device, static_cast<std::uint64_t>(v.size), static_cast<std::uint64_t>(v.modifiedNs),
          static_cast<std::uint64_t>(v.changedNs)})
        h = h * 1'000'003u ^ std::hash<std::uint64_t>{}(part);
    return h;
}

// With no cache directory the path is empty: load() then reads nothing and save() writes nothing,
// leaving a cache in memory only.
std::string DigestCache::userPath() {
    const std::string directory = platform::cacheDirectory();
    return directory.empty() ? std::string() : platform::joinedPath(directory, "digests");
}

std::optional<md5::Digest> DigestCache::findLoaded(const platform::FileVersion& version,
                                                   bool blockOnly) const {
    load();
    const Record wanted = recordOf(version, {}, blockOnly);
    const auto it = std::lower_bound(loaded_.begin(), loaded_.end(), wanted, before);
    // lower_bound gives the first record not before the wanted one, which may be another version,
    // hence the comparison.
    if (it == loaded_.end() || versionOf(*it) != versionOf(wanted)) return std::nullopt;
    // The mark gives the record the best rank in save(). Several threads may set it at once;
    // relaxed order is enough for a flag that guards no other data.
    used_[static_cast<std::size_t>(it - loaded_.begin())].store(true, std::memory_order_relaxed);
    return it->digest;
}

std::optional<std::uint64_t> DigestCache::findBlock(const platform::FileVersion& version) const {
    if (const auto kept = findLoaded(version, true)) return blockOf(*kept);
    const std::lock_guard lock(mutex_);
    const auto kept = addedBlocks_.find(version);
    if (kept == addedBlocks_.end()) return std::nullopt;
    return kept->second;
}

std::optional<md5::Digest> DigestCache::find(const platform::FileVersion& version) const {
    if (auto kept = findLoaded(version, false)) return kept;
    const std::lock_guard lock(mutex_);
    const auto kept = added_.find(version);
    if (kept == added_.end()) return std::nullopt;
    return kept->second;
}

// Equal versions show no change during the reading, but a file written moments ago could change
// again within the same timestamp step. With settled_ at 2 s, a file changed 1 s ago is not kept.
// A time in the future gives a negative age and is refused too.
bool DigestCache::settledAndSame(const platform::FileVersion& beforeReading,
                                 const platform::FileVersion& afterReading) const {
    if (!(beforeReading == afterReading)) return false;
    const std::int64_t latest = std::max(beforeReading.modifiedNs, beforeReading.changedNs);
    return nowNs() - latest >= settled_.count();
}

void DigestCache::add(const platform::FileVersion& beforeReading, const platform::FileVersion& afterReading,
                      const md5::Digest& digest) {
    load();
    if (!settledAndSame(beforeReading, afterReading)) return;
    const std::lock_guard lock(mutex_);
    // The limit covers both maps together, loaded records aside; beyond it additions are dropped
    // silently. For a version already added, emplace keeps the first digest.
    if (added_.size() + addedBlocks_.size() < maxEntries_) added_.emplace(beforeReading, digest);
}

void DigestCache::addBlock(const platform::FileVersion& beforeReading,
                           const platform::FileVersion& afterReading, std::uint64_t block) {
    load();
    if (!settledAndSame(beforeReading, afterReading)) return;
    const std::lock_guard lock(mutex_);
    if (added_.size() + addedBlocks_.size() < maxEntries_) addedBlocks_.emplace(beforeReading, block);
}

std::size_t DigestCache::size() const {
    load();
    const std::lock_guard lock(mutex_);
    return loaded_.size() + added_.size() + addedBlocks_.size();
}

platform::OsError DigestCache::save() {
    {
        const std::lock_guard lock(mutex_);
        // Without additions nothing is rewritten, even if lookups have marked records as used.
        if (path_.empty() || (added_.empty() && addedBlocks_.empty())) return platform::kOk;
    }
    load();  // done by the first addition already
    if (const platform::OsError error = platform::ensurePrivateDirectory(parentOf(path_));
        error != platform::kOk)
        return error;
    // Ranked: 0 what this process used or added, 1 what the file holds now (another process may have saved
    // since the load), 2 what was loaded and not used. Of one version the best rank stays. The records go
    // into the ranked list directly and are written from it: at a million files every copy on the side
    // would cost tens of megabytes.
    std::vector<Record> current;
    const platform::OsError found = readRecords(path_, current);
    std::vector<std::pair<int, Record>> ranked;
    {
        const std::lock_guard lock(mutex_);
        ranked.reserve(added_.size() + addedBlocks_.size() + loaded_.size() + current.size());
        for (const auto& [version, digest] : added_)
            ranked.emplace_back(0, recordOf(version, digest));
        for (const auto& [version, block] : addedBlocks_)
            ranked.emplace_back(0, recordOf(version, blockDigest(block), true));
    }
    for (std::size_t i = 0; i < loaded_.size(); ++i)
        ranked.emplace_back(used_[i].load(std::memory_order_relaxed) ? 0 : 2, loaded_[i]);
    for (const Record& r : current)
        ranked.emplace_back(1, r);
    current = {};
    // A file that is not ours goes, rather than lend its mode or owner to the one written in its place.
    if (found != platform::kOk && found != ENOENT && unlink(path_.c_str()) != 0 && errno != ENOENT)
        return errno;
    // By version, then by rank, so that unique, which keeps the first of equals, keeps the best. A
    // version ranked 2 from the load and 1 from the present file stays as 1.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return before(a.second, b.second) || (!before(b.second, a.second) && a.first < b.first);
    });
    ranked.erase(
        std::unique(ranked.begin(), ranked.end(),
                    [](const auto& a, const auto& b) { return versionOf(a.second) == versionOf(b.second); }),
        ranked.end());
    // Over the limit, the worst ranks go first: ranks 0, 2, 1, 0 with room for 3 leave 0, 0, 1.
    // The last sort restores the version order, without which the next load would refuse the file.
    if (ranked.size() > maxEntries_) {
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ranked.resize(maxEntries_);
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& a, const auto& b) { return before(a.second, b.second); });
    }
    std::string bytes =
        encodeRecords(ranked.size(), [&](std::size_t i) -> const Record& { return ranked[i].second; });
    // Frees the records before the write, as the encoded bytes are all it needs.
    ranked = {};
    return platform::writeFileAtomically(path_, bytes, platform::NewFile::Private);
}

std::optional<md5::Digest> cachedDigest(
    DigestCache& cache, const std::string& path,
    const std::function<std::optional<md5::Digest>(const std::string&)>& compute) {
    // The version is taken before the reading and again after it, so that add() can reject a file
    // changed meanwhile. Without a version the digest is still computed, just not kept; a failed
    // computation is not cached either.
    const std::optional<platform::FileVersion> version = platform::fileVersion(path);
    if (version)
        if (auto kept = cache.find(*version)) return kept;
    std::optional<md5::Digest> digest = compute(path);
    if (!digest || !version) return digest;
    if (const auto after = platform::fileVersion(path)) cache.add(*version, *after, *digest);
    return digest;
}

}  // namespace fopa
