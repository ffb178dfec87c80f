#include "core/Func.h"

#include <algorithm>
#include <cerrno>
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

void WalkReport::addUnreadable(std::string path, platform::OsError error) {
    unreadableDirs.push_back(std::move(path));
    unreadableErrors.resize(unreadableDirs.size() - 1, platform::kOk);
    unreadableErrors.push_back(error);
}

platform::OsError WalkReport::unreadableError(std::size_t index) const {
    return index < unreadableErrors.size() ? unreadableErrors[index] : platform::kOk;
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
std::string child(std::string base, const std::string& name) {
    if (base.empty() || base.back() != platform::kSep) base += platform::kSep;
    base += name;
    return base;
}

bool isDirectory(const platform::DirEntry& entry) {
    return entry.attr & platform::kAttrDirectory;
}

// The descent looks at every sub-directory, whatever the filter.
bool isDescended(const platform::DirEntry& entry) {
    return isDirectory(entry) && platform::searchMatches(entry, "*.*", platform::kAttrDirectory);
}

// A directory whose sub-directories are being walked.
struct Frame {
    std::vector<std::string> subDirs;   // to walk, in the order the file system listed them
    std::vector<std::string> removals;  // mode 0: its sub-directories matching the filter, tried last
    std::size_t next = 0;               // the next of subDirs to walk
    std::size_t directoryLength = 0;    // the walk's full path and relative path stand at this directory
    std::size_t relPathLength = 0;      // when they have these lengths
    std::string name;                   // its name in its parent ("" for the root)
    std::optional<platform::FileId> id;
    platform::OsError lost = platform::kOk;  // could not be found again on the way back up
};

class Walker {
public:
    Walker(WalkContext& ctx, int mode, const std::string& filter, bool includeSubDirs, std::uint32_t mask)
        : ctx_(ctx), mode_(mode), filter_(filter), includeSubDirs_(includeSubDirs), mask_(mask) {}

    void walkRoot(const std::string& directory, const std::string& relPath) {
        root_ = platform::Directory::open(directory);
        const platform::DirListing listing = root_.read();
        if (listing.error != platform::kOk) {
            ctx_.report.rootFailed = true;
            ctx_.report.rootError = listing.error;
            return;
        }
        directory_ = directory;
        relPath_ = relPath;
        stack_.push_back(visit(listing));
        stack_.back().id = root_.identity();
        run();
    }

private:
    // Depth first: the frame on top walks its next sub-directory, or, when it has none left, tries its
    // removals (mode 0) and hands back to its parent.
    void run() {
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next < top.subDirs.size()) {
                if (top.lost != platform::kOk) {
                    ctx_.report.addUnreadable(child(directory_, top.subDirs[top.next++]), top.lost);
                    ctx_.pump.pump();
                } else {
                    descend(top.subDirs[top.next++]);
                }
                continue;
            }
            if (mode_ == kWalkRemoveEmpty && top.lost == platform::kOk) removeEmptySubDirectories(top);
            stack_.pop_back();
            if (stack_.empty()) break;
            ascend();
            ctx_.pump.pump();  // after each sub-directory walked
        }
    }

    const platform::Directory& here() const { return stack_.size() == 1 ? root_ : current_; }

    // Visits one sub-directory of the directory the walk stands in. A directory with nothing below it to
    // walk is done at once; the walk goes into any other.
    void descend(std::string name) {  // a copy: the stack it comes from may grow
        const std::size_t directoryLength = directory_.size();
        const std::size_t relPathLength = relPath_.size();
        directory_ = child(std::move(directory_), name);
        platform::Directory sub = here().openChild(name);
        const platform::DirListing listing = sub.read();
        if (listing.error != platform::kOk) {
            ctx_.report.addUnreadable(directory_, listing.error);
        } else {
            relPath_ = child(std::move(relPath_), name);
            Frame frame = visit(listing);
            if (!frame.subDirs.empty()) {
                frame.name = std::move(name);
                frame.id = sub.identity();
                stack_.push_back(std::move(frame));
                current_ = std::move(sub);
                return;
            }
        }
        directory_.resize(directoryLength);
        relPath_.resize(relPathLength);
        ctx_.pump.pump();  // after each sub-directory walked
    }

    // Back in the parent of the directory just finished, through "..", which must be the directory the
    // walk came down from: one moved meanwhile is looked for again from the root, by name.
    void ascend() {
        Frame& parent = stack_.back();
        directory_.resize(parent.directoryLength);
        relPath_.resize(parent.relPathLength);
        if (stack_.size() == 1) {
            current_ = platform::Directory();
            return;
        }
        platform::Directory up = current_.openParent();
        if (!up.isOpen() || up.identity() != parent.id) up = fromRoot();
        if (up.isOpen() && up.identity() != parent.id) up = platform::Directory();
        if (!up.isOpen()) parent.lost = up.error() != platform::kOk ? up.error() : ENOENT;
        current_ = std::move(up);
    }

    platform::Directory fromRoot() const {
        platform::Directory dir = root_.openChild(stack_[1].name);
        for (std::size_t i = 2; i < stack_.size() && dir.isOpen(); ++i)
            dir = dir.openChild(stack_[i].name);
        return dir;
    }

    // The directory's own entries: recorded in modes 1 and 2; its sub-directories kept for the descent and,
    // in mode 0, for the removals once they have been walked.
    Frame visit(const platform::DirListing& listing) {
        ctx_.report.symlinksSkipped += listing.symlinksSkipped;
        ctx_.report.temporariesSkipped += listing.temporariesSkipped;
        Frame frame;
        frame.directoryLength = directory_.size();
        frame.relPathLength = relPath_.size();
        for (const platform::DirEntry& entry : listing.entries) {
            if (includeSubDirs_ && isDescended(entry)) frame.subDirs.push_back(entry.name);
            if (!platform::searchMatches(entry, filter_, mask_)) continue;
            if (mode_ == kWalkRemoveEmpty) {
                if (isDirectory(entry)) frame.removals.push_back(entry.name);
                continue;
            }
            ctx_.pump.pump();
            if (isDirectory(entry))
                recordDirectory(entry);
            else
                recordFile(entry);
        }
        return frame;
    }

    void recordFile(const platform::DirEntry& entry) {
        Inventory& side = mode_ == kWalkR1 ? ctx_.state.r1 : ctx_.state.r2;
        side.files = addFic(side.files, relPath_, entry.name, entry.size, entry.stamp, "0", false);
    }

    void recordDirectory(const platform::DirEntry& entry) {
        Inventory& side = mode_ == kWalkR1 ? ctx_.state.r1 : ctx_.state.r2;
        side.dirs = addRep(side.dirs, relPath_, entry.name);
    }

    // A directory that still holds anything stays, silently.
    void removeEmptySubDirectories(const Frame& frame) {
        for (const std::string& name : frame.removals) {
            ctx_.pump.pump();
            const std::string line = child(relPath_, name);
            if (ctx_.ops.RemoveEmptyChild(here(), name, child(directory_, name)) != platform::kOk) continue;
            if (ctx_.removals) ctx_.removals->addSuccess("Opération réussie -> Suppression \"" + line + "\"");
        }
    }

    WalkContext& ctx_;
    const int mode_;
    const std::string& filter_;
    const bool includeSubDirs_;
    const std::uint32_t mask_;
    platform::Directory root_;
    platform::Directory current_;  // the directory of the top frame below the root
    std::string directory_;        // full path of the directory the walk stands in
    std::string relPath_;          // its relative path
    std::vector<Frame> stack_;
};

}  // namespace

void walkTree(WalkContext& ctx, int mode, std::string directory, const std::string& filter,
              const std::string& relPath, bool includeSubDirs, std::uint32_t mask) {
    // One trailing separator is dropped, except from the root "/" itself.
    if (directory.size() > 1 && directory.back() == platform::kSep) directory.pop_back();
    Walker(ctx, mode, filter, includeSubDirs, mask).walkRoot(directory, relPath);
}

}  // namespace fopa
