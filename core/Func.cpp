#include "core/Func.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace fopa {

void ShortText::assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), chars_.size()));
    std::copy_n(text.data(), length_, chars_.data());
}

namespace {

// Links a new entry at the tail of a list whose head keeps `last` and `count`; returns the head.
template <typename Entry>
Entry* append(Entry* list, Entry* entry) {
    if (list)
        list->last->next = entry;
    else
        list = entry;
    list->last = entry;
    ++list->count;
    return list;
}

template <typename Entry>
Entry* freeList(Entry* list) {
    while (list)
        delete std::exchange(list, list->next);
    return nullptr;
}

}  // namespace

fic* addFic(fic* list, std::string path, std::string name, std::int64_t size, platform::Stamp stamp,
            std::string_view hash, bool hashed) {
    auto* entry = new fic;
    entry->path = std::move(path);
    entry->name = std::move(name);
    entry->size = size;
    entry->stamp = stamp;
    entry->hash.assign(hash);
    entry->hashed = hashed;
    return append(list, entry);
}

rep* addRep(rep* list, std::string path, std::string name) {
    auto* entry = new rep;
    entry->path = std::move(path);
    entry->name = std::move(name);
    return append(list, entry);
}

fic* freeFicList(fic* list) {
    return freeList(list);
}
rep* freeRepList(rep* list) {
    return freeList(list);
}

void freeAll(ProgramState& state) {
    for (Inventory* side : {&state.r1, &state.r2}) {
        side->files = freeFicList(side->files);
        side->dirs = freeRepList(side->dirs);
    }
    for (act** list : {&state.actions.actList1, &state.actions.actList2, &state.actions.actList3})
        *list = freeActionList(*list);
    state.actions.copyTotalKB = 0;
}

namespace {

// base + separator + name, without doubling the separator of a root "/".
std::string child(const std::string& base, const std::string& name) {
    std::string joined;
    joined.reserve(base.size() + 1 + name.size());
    joined += base;
    if (joined.empty() || joined.back() != platform::kSep) joined += platform::kSep;
    joined += name;
    return joined;
}

bool isDirectory(const platform::DirEntry& entry) {
    return entry.attr & platform::kAttrDirectory;
}

class Walker {
public:
    Walker(WalkContext& ctx, int mode, const std::string& filter, bool includeSubDirs, std::uint32_t mask)
        : ctx_(ctx), mode_(mode), filter_(filter), includeSubDirs_(includeSubDirs), mask_(mask) {}

    void walkRoot(const std::string& directory, const std::string& relPath) {
        platform::Directory dir = platform::Directory::open(directory);
        platform::DirListing listing = dir.read();
        if (listing.error != platform::kOk) {
            ctx_.report.rootFailed = true;
            ctx_.report.rootError = listing.error;
            return;
        }
        walk(dir, listing, directory, relPath);
    }

private:
    // One directory: its own entries first (recording modes), then each sub-directory, then the removals of
    // mode 0 once every sub-directory below has had its chance to become empty.
    void walk(const platform::Directory& dir, const platform::DirListing& listing,
              const std::string& directory, const std::string& relPath) {
        ctx_.report.symlinksSkipped += listing.symlinksSkipped;
        if (mode_ != kWalkRemoveEmpty) listDir(listing, relPath);
        if (includeSubDirs_) walkSubDirectories(dir, listing, directory, relPath);
        if (mode_ == kWalkRemoveEmpty) listDir(listing, relPath);
    }

    void walkSubDirectories(const platform::Directory& dir, const platform::DirListing& listing,
                            const std::string& directory, const std::string& relPath) {
        for (const platform::DirEntry& entry : listing.entries) {
            if (!isDirectory(entry) || !platform::searchMatches(entry, "*.*", platform::kAttrDirectory))
                continue;
            const std::string subDirectory = child(directory, entry.name);
            platform::Directory sub = dir.openChild(entry.name);
            platform::DirListing subListing = sub.read();
            if (subListing.error != platform::kOk)
                ctx_.report.unreadableDirs.push_back(subDirectory);
            else
                walk(sub, subListing, subDirectory, child(relPath, entry.name));
            ctx_.pump.pump();
        }
    }

    // The per-directory step: the entries matching the filter and the mask.
    void listDir(const platform::DirListing& listing, const std::string& relPath) {
        for (const platform::DirEntry& entry : listing.entries) {
            if (!platform::searchMatches(entry, filter_, mask_)) continue;
            ctx_.pump.pump();
            if (!isDirectory(entry))
                recordFile(entry, relPath);
            else if (mode_ == kWalkRemoveEmpty)
                removeIfEmpty(child(relPath, entry.name));
            else
                recordDirectory(entry, relPath);
        }
    }

    void recordFile(const platform::DirEntry& entry, const std::string& relPath) {
        if (mode_ == kWalkRemoveEmpty) return;
        Inventory& side = mode_ == kWalkR1 ? ctx_.state.r1 : ctx_.state.r2;
        side.files = addFic(side.files, relPath, entry.name, entry.size, entry.stamp, "0", false);
    }

    void recordDirectory(const platform::DirEntry& entry, const std::string& relPath) {
        Inventory& side = mode_ == kWalkR1 ? ctx_.state.r1 : ctx_.state.r2;
        side.dirs = addRep(side.dirs, relPath, entry.name);
    }

    // A directory that still holds anything stays, silently.
    void removeIfEmpty(const std::string& path) {
        if (ctx_.ops.RemoveDir(path) != platform::kOk) return;
        if (ctx_.removals) ctx_.removals->addSuccess("Opération réussie -> Suppression \"" + path + "\"");
    }

    WalkContext& ctx_;
    const int mode_;
    const std::string& filter_;
    const bool includeSubDirs_;
    const std::uint32_t mask_;
};

}  // namespace

void walkTree(WalkContext& ctx, int mode, std::string directory, const std::string& filter,
              const std::string& relPath, bool includeSubDirs, std::uint32_t mask) {
    // One trailing separator is dropped, except from the root "/" itself.
    if (directory.size() > 1 && directory.back() == platform::kSep) directory.pop_back();
    Walker(ctx, mode, filter, includeSubDirs, mask).walkRoot(directory, relPath);
}

}  // namespace fopa
