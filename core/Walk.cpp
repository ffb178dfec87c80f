// The tree walker: depth first, with its own stack instead of recursion. The sequential walk keeps at most
// two directories open; the parallel one has a pool of threads read directories ahead of it, in the order
// the sequential walk would read them, and records every entry on the calling thread in that same order.
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "core/Parallel.h"

namespace fopa {

void WalkReport::addUnreadable(std::string path, platform::OsError error) {
    unreadableDirs.push_back(std::move(path));
    unreadableErrors.resize(unreadableDirs.size() - 1, platform::kOk);
    unreadableErrors.push_back(error);
}

platform::OsError WalkReport::unreadableError(std::size_t index) const {
    return index < unreadableErrors.size() ? unreadableErrors[index] : platform::kOk;
}

namespace {

std::string child(std::string base, const std::string& name) {
    return platform::joinedPath(std::move(base), name);
}

bool isDirectory(const platform::DirEntry& entry) {
    return entry.attr & platform::kAttrDirectory;
}

// The descent looks at every sub-directory whatever the name patterns; the folders a filter leaves out are
// passed over before this is asked.
bool isDescended(const platform::DirEntry& entry) {
    return isDirectory(entry) && platform::searchMatches(entry, "*.*", platform::kAttrDirectory);
}

// The entry's kinds the mask reports, whatever its name.
bool isReported(const platform::DirEntry& entry, std::uint32_t mask) {
    return platform::searchMatches(entry, "*", mask);
}

// What a recording walk tells as it goes (WalkContext::progress): the count of the entries recorded and the
// directory being read. The clock is looked at once per directory and once per kEntriesPerLook entries, so an
// entry costs an increment.
class Meter {
public:
    explicit Meter(ScanProgress* progress) : progress_(progress) {}

    void recorded(const std::string& directory) {
        if (++entries_ % kEntriesPerLook == 0) look(directory);
    }
    // Tells at the first look, then once the interval has passed since the last time it told.
    void look(const std::string& directory) {
        if (!progress_) return;
        const auto now = std::chrono::steady_clock::now();
        if (told_ && now < next_) return;
        told_ = true;
        next_ = now + progress_->interval();
        progress_->scanProgress(entries_, directory);
    }

private:
    static constexpr std::int64_t kEntriesPerLook = 256;
    ScanProgress* const progress_;
    std::int64_t entries_ = 0;
    bool told_ = false;
    std::chrono::steady_clock::time_point next_;
};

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
    Walker(WalkContext& ctx, int mode, const Filter& filter, bool includeSubDirs, std::uint32_t mask)
        : ctx_(ctx),
          mode_(mode),
          filter_(filter),
          includeSubDirs_(includeSubDirs),
          mask_(mask),
          meter_(mode == kWalkRemoveEmpty ? nullptr : ctx.progress) {}

    void walkRoot(const std::string& directory, const std::string& relPath, std::size_t workers) {
        platform::Directory root = ctx_.ops.OpenDirectory(directory);
        platform::DirListing listing = ctx_.ops.ReadDirectory(root, directory);
        // Execution later acts in this very directory, whatever its name points to by then.
        const bool scansSide = mode_ == kWalkR1 || mode_ == kWalkR2;
        if (listing.error != platform::kOk) {
            if (scansSide) platform::pinScannedRoot(mode_, directory, std::nullopt);
            ctx_.report.rootFailed = true;
            ctx_.report.rootError = listing.error;
            return;
        }
        ctx_.report.root = root.identity();
        if (scansSide) platform::pinScannedRoot(mode_, directory, ctx_.report.root);
        directory_ = directory;
        relPath_ = relPath;
        if (mode_ != kWalkRemoveEmpty) {
            side().leftOut.rules = filter_.rules();
            side().leftOut.filter = std::make_shared<const Filter>(filter_);
        }
        Frame frame = visit(listing);
        if (workers > 1 && mode_ != kWalkRemoveEmpty && !frame.subDirs.empty())
            walkInParallel(std::move(root), frame, workers);
        else
            walkBelow(std::move(root), std::move(frame));
    }

private:
    // The sequential walk below a directory already visited (`frame`), the walk standing in it.
    void walkBelow(platform::Directory directory, Frame frame) {
        root_ = std::move(directory);
        frame.id = root_.identity();
        stack_.push_back(std::move(frame));
        run();
        root_ = platform::Directory();
    }

    void walkInParallel(platform::Directory root, const Frame& frame, std::size_t workers);

    // Depth first: the frame on top walks its next sub-directory, or, when it has none left, tries its
    // removals (mode 0) and hands back to its parent.
    void run() {
        while (!stack_.empty()) {
            if (stopAsked()) return;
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

    // Looked at between two directories and two entries; once asked, the walk only unwinds.
    bool stopAsked() {
        if (!ctx_.report.stopped && ctx_.pump.stopRequested()) ctx_.report.stopped = true;
        return ctx_.report.stopped;
    }

    const platform::Directory& here() const { return stack_.size() == 1 ? root_ : current_; }

    // Visits one sub-directory of the directory the walk stands in. A directory with nothing below it to
    // walk is done at once; the walk goes into any other.
    void descend(std::string name) {  // a copy: the stack it comes from may grow
        const std::size_t directoryLength = directory_.size();
        const std::size_t relPathLength = relPath_.size();
        directory_ = child(std::move(directory_), name);
        platform::Directory sub = ctx_.ops.OpenSubDirectory(here(), name, directory_);
        platform::DirListing listing = ctx_.ops.ReadDirectory(sub, directory_);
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
    // walk came down from: one moved meanwhile is looked for again from the root, by name. Finding the way
    // back reads nothing: it is the walk's own, not an operation of the file-operation seam.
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
    // in mode 0, for the removals once they have been walked. The names recorded are taken from the listing,
    // not copied: read on a pool thread, they are then never freed on this one.
    Frame visit(platform::DirListing& listing) {
        ctx_.report.symlinksSkipped += listing.symlinksSkipped;
        ctx_.report.temporariesSkipped += listing.temporariesSkipped;
        ctx_.report.trashesSkipped += listing.trashesSkipped;
        meter_.look(directory_);
        Frame frame;
        frame.directoryLength = directory_.size();
        frame.relPathLength = relPath_.size();
        const bool withinIncluded = filter_.withinIncludedFolder(relPath_);
        for (platform::DirEntry& entry : listing.entries) {
            if (isDirectory(entry) && filter_.excludesFolders()) {
                if (const RuleIndex rule = filter_.folder(relPath_, entry.name); rule != Filter::kTaken) {
                    leaveOut(entry, LeftOut::Kind::Folder, rule);
                    continue;
                }
            }
            if (includeSubDirs_ && isDescended(entry)) frame.subDirs.push_back(entry.name);
            if (!isReported(entry, mask_)) continue;
            const RuleIndex rule =
                isDirectory(entry)
                    ? filter_.directory(relPath_, entry.name, withinIncluded)
                    : filter_.file(relPath_, entry.name, entry.size, entry.stamp, withinIncluded);
            if (rule != Filter::kTaken) {
                leaveOut(entry, isDirectory(entry) ? LeftOut::Kind::Directory : LeftOut::Kind::File, rule);
                continue;
            }
            if (mode_ == kWalkRemoveEmpty) {
                if (isDirectory(entry)) frame.removals.push_back(entry.name);
                continue;
            }
            ctx_.pump.pump();
            if (stopAsked()) break;
            if (isDirectory(entry))
                recordDirectory(entry);
            else
                recordFile(entry);
            meter_.recorded(directory_);
        }
        return frame;
    }

    Inventory& side() { return mode_ == kWalkR1 ? ctx_.state.r1 : ctx_.state.r2; }

    // Mode 0 keeps nothing: it records no inventory.
    void leaveOut(platform::DirEntry& entry, LeftOut::Kind kind, RuleIndex rule) {
        if (mode_ == kWalkRemoveEmpty) return;
        side().leftOut.entries.push_back({relPath_, std::move(entry.name), kind, rule});
    }

    void recordFile(platform::DirEntry& entry) {
        addFic(side(), relPath_, std::move(entry.name), entry.size, entry.stamp, "0", false, Origin::Scan);
    }

    void recordDirectory(platform::DirEntry& entry) { addRep(side(), relPath_, std::move(entry.name)); }

    // A directory that still holds anything stays, silently.
    void removeEmptySubDirectories(const Frame& frame) {
        for (const std::string& name : frame.removals) {
            ctx_.pump.pump();
            if (stopAsked()) return;
            const std::string line = child(relPath_, name);
            if (ctx_.ops.RemoveEmptyChild(here(), name, child(directory_, name)) != platform::kOk) continue;
            if (ctx_.removals) ctx_.removals->addSuccess("Opération réussie -> Suppression \"" + line + "\"");
        }
    }

    WalkContext& ctx_;
    const int mode_;
    const Filter& filter_;
    const bool includeSubDirs_;
    const std::uint32_t mask_;
    Meter meter_;
    platform::Directory root_;     // where the sequential walk started
    platform::Directory current_;  // the directory of the top frame below it
    std::string directory_;        // full path of the directory the walk stands in
    std::string relPath_;          // its relative path
    std::vector<Frame> stack_;
};

// ---- The parallel walk ----

// Below this depth directories are read ahead by the pool; a directory at this depth that has
// sub-directories is walked sequentially by the calling thread, so the pool keeps a bounded number of
// directories open whatever the depth of the tree.
constexpr std::size_t kPoolDepth = 24;
constexpr std::size_t kMaxReadAhead = 512;

// One directory for the pool to read: opened relative to its parent, which stays open until all its
// children are opened.
struct Node {
    std::string name;
    std::string path;                // full: what the seam and the progress are told
    std::vector<std::uint32_t> key;  // child indexes from the root: the depth-first order
    std::shared_ptr<const platform::Directory> parent;
    // Filled by the worker that read it.
    platform::DirListing listing;
    std::vector<std::shared_ptr<Node>> children;  // its sub-directories, in listing order
    platform::Directory deep;                     // open when its sub-directories are walked sequentially
    bool done = false;
};

struct LaterFirst {
    bool operator()(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) const {
        return b->key < a->key;
    }
};

// How many directories the pool may hold open besides the walk's own: a share of the descriptor limit.
std::size_t readAheadFor(std::size_t workers) {
    const std::uint64_t limit = platform::openFileLimit();
    const std::uint64_t reserved = kPoolDepth + workers + 16;
    const std::uint64_t share = limit / 2;
    return share > reserved ? std::min<std::uint64_t>(share - reserved, kMaxReadAhead) : 0;
}

class Reader {
public:
    // As many workers as the system lets us start, up to `workers`.
    // `rootLength`: the bytes of every node's path that name the root, so the rest is its relative path.
    Reader(platform::FileOps& ops, std::size_t workers, std::size_t readAhead, bool includeSubDirs,
           const Filter& filter, std::size_t rootLength)
        : ops_(ops),
          readAhead_(readAhead),
          includeSubDirs_(includeSubDirs),
          filter_(filter),
          rootLength_(rootLength) {
        try {
            for (std::size_t i = 0; i < workers; ++i)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked: the walk goes on with those, or alone.
        }
    }
    std::size_t workers() const { return threads_.size(); }
    ~Reader() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The children of a directory, to be read in the depth-first order of their keys.
    std::vector<std::shared_ptr<Node>> childrenOf(const std::shared_ptr<const platform::Directory>& directory,
                                                  const std::string& path,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<std::uint32_t>& key) {
        std::vector<std::shared_ptr<Node>> children = makeChildren(directory, path, names, key);
        const std::lock_guard lock(mutex_);
        queue(children);
        return children;
    }

    // Waits until the node has been read, letting the window breathe and showing what is awaited meanwhile;
    // then counts it as taken out of the read-ahead.
    void await(const std::shared_ptr<Node>& node, Pump& pump, Meter& meter) {
        std::unique_lock lock(mutex_);
        if (!node->done) {
            awaited_ = node.get();
            if (idle_ > 0) changed_.notify_one();  // it may go beyond the read-ahead
            while (!done_.wait_for(lock, std::chrono::milliseconds(10), [&] { return node->done; })) {
                lock.unlock();
                pump.pump();
                meter.look(node->path);
                lock.lock();
            }
            awaited_ = nullptr;
        }
        const bool wasFull = readUnconsumed_ + inFlight_ >= readAhead_;
        --readUnconsumed_;
        if (wasFull && idle_ > 0) changed_.notify_one();
    }

private:
    std::vector<std::shared_ptr<Node>> makeChildren(
        const std::shared_ptr<const platform::Directory>& directory, const std::string& path,
        const std::vector<std::string>& names, const std::vector<std::uint32_t>& key) {
        std::vector<std::shared_ptr<Node>> children;
        children.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto node = std::make_shared<Node>();
            node->name = names[i];
            node->path = child(path, names[i]);
            node->key = key;
            node->key.push_back(static_cast<std::uint32_t>(i));
            node->parent = directory;
            children.push_back(std::move(node));
        }
        return children;
    }

    bool mayStart() const {
        if (pending_.empty()) return false;
        // The directory the walk waits for always goes; the others only within the read-ahead.
        return pending_.top().get() == awaited_ || readUnconsumed_ + inFlight_ < readAhead_;
    }

    // Under the lock: new directories to read, and as many idle workers woken.
    void queue(const std::vector<std::shared_ptr<Node>>& nodes) {
        for (const auto& node : nodes)
            pending_.push(node);
        for (std::size_t i = 0; i < std::min(nodes.size(), idle_); ++i)
            changed_.notify_one();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!stopping_ && !mayStart()) {
                ++idle_;
                changed_.wait(lock);
                --idle_;
            }
            if (stopping_) return;
            std::shared_ptr<Node> node = pending_.top();
            pending_.pop();
            ++inFlight_;
            lock.unlock();
            const std::vector<std::shared_ptr<Node>> children = read(*node);
            lock.lock();
            queue(children);
            --inFlight_;
            ++readUnconsumed_;
            node->done = true;
            if (awaited_ == node.get()) done_.notify_one();
        }
    }

    // Reads one directory; its sub-directories become new nodes, or, deep enough, the walk's own work.
    std::vector<std::shared_ptr<Node>> read(Node& node) {
        platform::Directory directory = ops_.OpenSubDirectory(*node.parent, node.name, node.path);
        node.parent.reset();
        node.listing = ops_.ReadDirectory(directory, node.path);
        if (node.listing.error != platform::kOk || !includeSubDirs_) return {};
        std::vector<std::string> names;
        const std::string_view relPath = std::string_view(node.path).substr(rootLength_);
        for (const platform::DirEntry& entry : node.listing.entries)
            if (isDescended(entry) && filter_.folder(relPath, entry.name) == Filter::kTaken)
                names.push_back(entry.name);
        if (names.empty()) return {};
        if (node.key.size() >= kPoolDepth) {
            node.deep = std::move(directory);
            return {};
        }
        auto shared = std::make_shared<const platform::Directory>(std::move(directory));
        node.children = makeChildren(shared, node.path, names, node.key);
        return node.children;
    }

    platform::FileOps& ops_;
    const std::size_t readAhead_;
    const bool includeSubDirs_;
    const Filter& filter_;  // read only: the workers share it
    const std::size_t rootLength_;
    std::mutex mutex_;
    std::condition_variable changed_;  // for the workers: something to read, or room to read it
    std::condition_variable done_;     // for the walk: a directory has been read
    std::priority_queue<std::shared_ptr<Node>, std::vector<std::shared_ptr<Node>>, LaterFirst> pending_;
    std::size_t readUnconsumed_ = 0;  // read (or being read) and not yet taken by the walk
    std::size_t inFlight_ = 0;
    std::size_t idle_ = 0;  // workers waiting for something to read
    const Node* awaited_ = nullptr;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The walk itself stays on the calling thread: it takes the directories in depth-first order as the pool
// has read them, records their entries and reports what could not be read, exactly as the sequential walk
// does; below the pool's depth it walks sequentially.
void Walker::walkInParallel(platform::Directory root, const Frame& frame, std::size_t workers) {
    const std::size_t readAhead = readAheadFor(workers);
    if (readAhead < workers) return walkBelow(std::move(root), frame);
    // A node's relative path is what follows the root in its full path: the recording walks start at "".
    if (!relPath_.empty()) return walkBelow(std::move(root), frame);
    Reader reader(ctx_.ops, workers, readAhead, includeSubDirs_, filter_, directory_.size());
    if (reader.workers() == 0) return walkBelow(std::move(root), frame);
    struct Level {
        std::vector<std::shared_ptr<Node>> children;
        std::size_t next = 0;
        std::size_t directoryLength, relPathLength;
    };
    std::vector<Level> levels;
    auto shared = std::make_shared<const platform::Directory>(std::move(root));
    levels.push_back(
        {reader.childrenOf(shared, directory_, frame.subDirs, {}), 0, directory_.size(), relPath_.size()});
    shared.reset();
    while (!levels.empty()) {
        if (stopAsked()) return;  // the pool's workers end with the reader
        Level& top = levels.back();
        if (top.next == top.children.size()) {
            levels.pop_back();
            if (levels.empty()) break;
            directory_.resize(levels.back().directoryLength);
            relPath_.resize(levels.back().relPathLength);
            ctx_.pump.pump();  // after each sub-directory walked
            continue;
        }
        const std::shared_ptr<Node> node = std::exchange(top.children[top.next++], nullptr);
        reader.await(node, ctx_.pump, meter_);
        const std::size_t directoryLength = directory_.size();
        const std::size_t relPathLength = relPath_.size();
        directory_ = child(std::move(directory_), node->name);
        if (node->listing.error != platform::kOk) {
            ctx_.report.addUnreadable(directory_, node->listing.error);
        } else {
            relPath_ = child(std::move(relPath_), node->name);
            Frame sub = visit(node->listing);
            node->listing = {};
            if (!node->children.empty()) {
                levels.push_back({std::move(node->children), 0, directory_.size(), relPath_.size()});
                continue;
            }
            if (node->deep.isOpen()) walkBelow(std::move(node->deep), std::move(sub));
        }
        directory_.resize(directoryLength);
        relPath_.resize(relPathLength);
        ctx_.pump.pump();  // after each sub-directory walked
    }
}

std::size_t workersFor(const WalkContext& ctx) {
    if (ctx.workers > 0) return ctx.workers;
    return defaultWorkers();
}

}  // namespace

void walkTree(WalkContext& ctx, int mode, std::string directory, const Filter& filter,
              const std::string& relPath, bool includeSubDirs, std::uint32_t mask) {
    // One trailing separator is dropped, never the root's own.
    if (platform::hasTrailingSeparator(directory)) directory.pop_back();
    Walker(ctx, mode, filter, includeSubDirs, mask).walkRoot(directory, relPath, workersFor(ctx));
}

void walkTree(WalkContext& ctx, int mode, std::string directory, const std::string& filter,
              const std::string& relPath, bool includeSubDirs, std::uint32_t mask) {
    walkTree(ctx, mode, std::move(directory), Filter(filter), relPath, includeSubDirs, mask);
}

}  // namespace fopa
