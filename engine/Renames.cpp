#include "engine/Renames.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/md5.h"
#include "engine/TabAction.h"
#include "platform/FileSystem.h"
#include "platform/Sameness.h"
#include "platform/Trash.h"

namespace fopa {

namespace {

using platform::FileState;
using platform::kSep;
using platform::Place;

std::vector<PlannedStep> stepsOf(const act* list) {
    std::vector<PlannedStep> steps;
    for (const act* entry = list; entry; entry = entry->next)
        steps.push_back(
            {entry->kind, entry->src, entry->dst, entry->size, entry->srcRoot, entry->dstRoot, entry->twin});
    return steps;
}

bool holdsCopy(const act* list) {
    for (const act* entry = list; entry; entry = entry->next)
        if (entry->kind == ACT_COPY) return true;
    return false;
}

std::vector<std::string> fingerprintOf(const act* list) {
    std::vector<std::string> texts;
    for (const act* entry = list; entry; entry = entry->next)
        texts.push_back(std::to_string(entry->kind) + ":" + entry->src + "\n" + entry->dst);
    return texts;
}

std::vector<std::string> fingerprintOf(const ActionLists& lists) {
    std::vector<std::string> texts;
    for (const act* list : {lists.actList1.head(), lists.actList3.head()}) {
        for (const act* entry = list; entry; entry = entry->next)
            texts.push_back(std::to_string(entry->kind) + ":" + entry->src);
        texts.emplace_back("|");
    }
    return texts;
}

Place placeOf(const std::string& path, std::uint32_t root) {
    return root == kNoRoot ? Place(path) : Place(path, root);
}

// The root a path was planned under, or nothing when it was planned without one.
std::optional<std::string_view> rootOf(const std::string& path, std::uint32_t root) {
    if (root == kNoRoot || root > path.size()) return std::nullopt;
    return std::string_view(path).substr(0, root);
}

// The state of an existing file or directory reached without a link below its root.
std::optional<FileState> stateOf(const std::string& path, std::uint32_t root) {
    return platform::fileState(placeOf(path, root));
}

// Nothing at `path`, and its directory reachable: the name is free for a rename that never replaces.
bool freeName(const std::string& path, std::uint32_t root) {
    platform::OsError why = platform::kOk;
    return !platform::fileState(placeOf(path, root), &why) && why == ENOENT;
}

// Each ancestor directory of `path` below its root, deepest first, with the rest of the path ("/name...").
template <typename Visit>
void forEachAncestor(const std::string& path, std::uint32_t root, Visit visit) {
    if (root == kNoRoot) return;
    for (std::size_t at = path.rfind(kSep); at != std::string::npos && at > root;
         at = path.rfind(kSep, at - 1)) {
        if (!visit(path.substr(0, at), std::string_view(path).substr(at))) return;
    }
}

// What the copy would give its target besides the content: the source's permission bits, modification time,
// owner and group (its extended attributes are compared apart, once the contents may be the same). The old
// file must have them already.
bool sameStatus(const FileState& source, const FileState& old) {
    return source.mode == old.mode && source.mtimeNs == old.mtimeNs && source.owner == old.owner &&
           source.group == old.group;
}

// A digest of each file looked at, read once however many files it is compared with; a file that cannot be
// read matches nothing.
class DigestsOnce {
public:
    using Read = std::optional<md5::Digest> (*)(const std::string& path);
    explicit DigestsOnce(Read read) : read_(read) {}

    bool same(const std::string& first, const std::string& second) {
        const std::optional<md5::Digest>& one = of(first);
        const std::optional<md5::Digest>& other = of(second);
        return one && other && *one == *other;
    }

private:
    const std::optional<md5::Digest>& of(const std::string& path) {
        const auto [it, inserted] = digests_.try_emplace(path);
        if (inserted) it->second = read_(path);
        return it->second;
    }

    Read read_;
    std::unordered_map<std::string, std::optional<md5::Digest>> digests_;
};

// The digest of a file's first block: two files of one size and time whose first blocks differ are told
// apart without reading either to its end. Only the digest is kept, so that thousands of candidates do not
// hold their blocks.
std::optional<md5::Digest> headDigest(const std::string& path) {
    constexpr std::size_t kHeadBytes = 4096;
    std::string bytes;
    platform::FileId id;
    if (platform::readFirstBytes(path, kHeadBytes, bytes, id) != platform::kOk) return std::nullopt;
    return md5::digestOf(bytes);
}

// A file rename: the copy at `copy` and the deletion at `removal` of list 2 become one rename.
struct FileRename {
    std::size_t copy;
    std::size_t removal;
};

// A directory rename: `made` (created by list 1) receives every file of `old` (removed by list 3).
struct DirRename {
    std::string made;
    std::uint32_t madeRoot = kNoRoot;
    std::string old;
    std::uint32_t oldRoot = kNoRoot;
    bool spoiled = false;
    bool accepted = false;
    bool emitted = false;
    std::optional<act::Twin> twin;     // the old directory as it was found
    std::vector<std::size_t> members;  // indexes into the file renames
    std::unordered_set<std::string> fileRels;
    std::unordered_set<std::string> dirRels;
};

class Rewrite {
    using ByTime =
        std::unordered_map<std::int64_t, std::vector<std::size_t>>;  // deletions by modification time

public:
    // Reads `files` in place: at a million planned steps a copy of its own would double the plan.
    Rewrite(const std::vector<PlannedStep>& files, const std::vector<PlannedStep>& made,
            const std::vector<PlannedStep>& removed, Pump& pump)
        : files_(files),
          made_(made),
          removed_(removed),
          pump_(pump),
          renameOfCopy_(files_.size()),
          renamedAway_(files_.size(), false),
          inDirRename_(files_.size()) {}

    bool run() {
        countUses();
        if (!findFileRenames()) return false;
        findDirectoryRenames();
        return !pump_.stopRequested();
    }

    void writeInto(ActionLists& lists, PlanView& view, RenameCount& count) {
        std::unordered_set<std::string> absorbedMade;
        std::unordered_set<std::string> absorbedRemoved;
        for (const DirRename& dir : dirs_) {
            if (!dir.accepted) continue;
            absorbedMade.insert(dir.made);
            absorbedRemoved.insert(dir.old);
            for (const std::string& rel : dir.dirRels) {
                absorbedMade.insert(dir.made + rel);
                absorbedRemoved.insert(dir.old + rel);
            }
        }
        lists.actList1.clear();
        for (const PlannedStep& step : made_)
            if (!absorbedMade.contains(step.src))
                addAction(lists, lists.actList1, step.kind, step.src, step.dst, step.size, step.srcRoot,
                          step.dstRoot);
        lists.actList3.clear();
        for (auto it = removed_.rbegin(); it != removed_.rend(); ++it)  // each goes in front
            if (!absorbedRemoved.contains(it->src))
                addAction(lists, lists.actList3, it->kind, it->src, it->dst, it->size, it->srcRoot,
                          it->dstRoot);
        lists.actList2.clear();
        lists.copyTotalKB = 0;
        for (std::size_t index = 0; index < files_.size(); ++index)
            writeStep(index, lists, view, count);
    }

private:
    void countUses() {
        for (const PlannedStep& step : files_) {
            ++uses_[step.src];
            if (!step.dst.empty()) ++uses_[step.dst];
        }
    }

    // ---- Files ----

    bool findFileRenames() {
        // The deletions that may be a rename's old name, by the size and time they have now: a copy keeps
        // both, so only those can be its twin. One planned with a size that no copy has is not looked at:
        // a rename missed is only a copy and a deletion, as planned.
        std::unordered_set<std::int64_t> copiedSizes;
        for (const PlannedStep& step : files_)
            if (step.kind == ACT_COPY) copiedSizes.insert(step.size);
        for (std::size_t index = 0; index < files_.size(); ++index) {
            const PlannedStep& step = files_[index];
            if (step.kind != ACT_DEL || uses_[step.src] != 1 || !rootOf(step.src, step.srcRoot)) continue;
            if (step.size != 0 && !copiedSizes.contains(step.size)) continue;
            const auto state = stateOf(step.src, step.srcRoot);
            if (!state || !state->isRegular) continue;
            states_.emplace(index, *state);
            removals_[state->size][state->mtimeNs].push_back(index);
        }
        if (removals_.empty()) return true;
        // A copy reads its source as the entries before it left it: one that an earlier entry writes,
        // deletes or moves away is not the file the old one is compared with.
        std::unordered_set<std::string> changedSoFar;
        std::vector<bool> taken(files_.size(), false);
        for (std::size_t index = 0; index < files_.size(); ++index) {
            const PlannedStep& step = files_[index];
            if (step.kind == ACT_COPY && !changedSoFar.contains(step.src)) {
                const auto sized = removals_.find(step.size);  // the size planned: most copies stop here
                if (sized != removals_.end())
                    if (const auto removal = matchingRemoval(step, sized->second, taken)) {
                        taken[*removal] = true;
                        renamedAway_[*removal] = true;
                        renameOfCopy_[index] = renames_.size();
                        renames_.push_back({index, *removal});
                    }
            }
            if (!step.dst.empty()) changedSoFar.insert(step.dst);
            if (step.kind == ACT_DEL || step.kind == ACT_MOVE || step.kind == ACT_MOVE2)
                changedSoFar.insert(step.src);
            pump_.pump();
            if (pump_.stopRequested()) return false;
        }
        return true;
    }

    std::optional<std::size_t> matchingRemoval(const PlannedStep& copy, const ByTime& removals,
                                               const std::vector<bool>& taken) {
        if (uses_[copy.dst] != 1) return std::nullopt;
        const auto side = rootOf(copy.dst, copy.dstRoot);
        if (!side || !freeName(copy.dst, copy.dstRoot)) return std::nullopt;
        const auto source = stateOf(copy.src, copy.srcRoot);
        if (!source || !source->isRegular) return std::nullopt;
        const auto timed = removals.find(source->mtimeNs);
        if (timed == removals.end()) return std::nullopt;
        const auto targetDevice = platform::deviceOf(copy.dst);
        if (!targetDevice) return std::nullopt;
        for (const std::size_t index : timed->second) {
            const PlannedStep& removal = files_[index];
            const FileState& old = states_.at(index);
            if (taken[index] || rootOf(removal.src, removal.srcRoot) != side) continue;
            if (old.size != source->size || old.id.device != *targetDevice || old.id == source->id) continue;
            if (!sameStatus(*source, old)) continue;
            // Cheapest first: a first block that differs spares the attributes and the digests.
            if (!heads_.same(copy.src, removal.src)) continue;
            if (!platform::sameExtendedAttributes(copy.src, removal.src).value_or(false)) continue;
            if (!digests_.same(copy.src, removal.src)) continue;
            if (platform::sameBytes(copy.src, removal.src)) return index;
        }
        return std::nullopt;
    }

    // ---- Directories ----

    void findDirectoryRenames() {
        for (const PlannedStep& step : made_)
            if (rootOf(step.src, step.srcRoot)) madePaths_.emplace(step.src, step.srcRoot);
        for (const PlannedStep& step : removed_)
            if (rootOf(step.src, step.srcRoot)) removedPaths_.emplace(step.src, step.srcRoot);
        if (renames_.empty() || madePaths_.empty() || removedPaths_.empty()) return;
        proposePairs();
        checkPlanOfPairs();
        for (const PlannedStep& step : made_) {
            const auto it = byMade_.find(step.src);
            if (it == byMade_.end()) continue;
            DirRename& dir = dirs_[it->second];
            if (!dir.spoiled && !insideAccepted(dir.made, dir.madeRoot) && holdsExactly(dir)) {
                dir.accepted = true;
                for (const std::size_t member : dir.members)
                    inDirRename_[renames_[member].copy] = it->second;
            }
            pump_.pump();
            if (pump_.stopRequested()) return;
        }
    }

    // Each created directory above a renamed file's new name, paired with the directory above its old name
    // that holds it at the same place.
    void proposePairs() {
        for (const FileRename& rename : renames_) {
            const PlannedStep& copy = files_[rename.copy];
            const PlannedStep& removal = files_[rename.removal];
            forEachAncestor(copy.dst, copy.dstRoot, [&](const std::string& made, std::string_view rel) {
                if (!madePaths_.contains(made)) return true;
                const std::string& oldFile = removal.src;
                if (oldFile.size() <= rel.size() + removal.srcRoot ||
                    std::string_view(oldFile).substr(oldFile.size() - rel.size()) != rel)
                    return true;
                const std::string old = oldFile.substr(0, oldFile.size() - rel.size());
                if (!removedPaths_.contains(old)) return true;
                pair(made, copy.dstRoot, old, removal.srcRoot);
                return true;
            });
        }
    }

    void pair(const std::string& made, std::uint32_t madeRoot, const std::string& old,
              std::uint32_t oldRoot) {
        const auto byMade = byMade_.find(made);
        const auto byOld = byOld_.find(old);
        if (byMade == byMade_.end() && byOld == byOld_.end()) {
            byMade_.emplace(made, dirs_.size());
            byOld_.emplace(old, dirs_.size());
            DirRename& added = dirs_.emplace_back();
            added.made = made;
            added.madeRoot = madeRoot;
            added.old = old;
            added.oldRoot = oldRoot;
            return;
        }
        // One directory paired with two others: neither pairing stands for what the plan does.
        if (byMade != byMade_.end() && dirs_[byMade->second].old != old) dirs_[byMade->second].spoiled = true;
        if (byOld != byOld_.end() && dirs_[byOld->second].made != made) dirs_[byOld->second].spoiled = true;
    }

    // Every step of the plan inside a pair's two directories must be part of the move of the one into the
    // other: renames to the same place, creations and removals of the same sub-directories.
    void checkPlanOfPairs() {
        for (std::size_t index = 0; index < files_.size(); ++index) {
            const PlannedStep& step = files_[index];
            if (renamedAway_[index]) continue;  // seen as its rename
            if (const auto rename = renameOfCopy_[index]) {
                checkRename(step, files_[renames_[*rename].removal], *rename);
                continue;
            }
            spoilAround(step.src, step.srcRoot);
            if (!step.dst.empty()) spoilAround(step.dst, step.dstRoot);
        }
        for (const PlannedStep& step : made_)
            forEachAncestor(step.src, step.srcRoot, [&](const std::string& dir, std::string_view rel) {
                if (const auto it = byMade_.find(dir); it != byMade_.end()) {
                    DirRename& pairOf = dirs_[it->second];
                    if (removedPaths_.contains(pairOf.old + std::string(rel)))
                        pairOf.dirRels.emplace(rel);
                    else
                        pairOf.spoiled = true;
                }
                return true;
            });
        for (const PlannedStep& step : removed_)
            forEachAncestor(step.src, step.srcRoot, [&](const std::string& dir, std::string_view rel) {
                if (const auto it = byOld_.find(dir); it != byOld_.end()) {
                    DirRename& pairOf = dirs_[it->second];
                    if (!madePaths_.contains(pairOf.made + std::string(rel))) pairOf.spoiled = true;
                }
                return true;
            });
    }

    // A renamed file inside a pair's directories: one of the pair's members when its new name lies in the
    // new directory and its old name at the same place in the old one; anything else spoils the pair.
    void checkRename(const PlannedStep& copy, const PlannedStep& removal, std::size_t rename) {
        forEachAncestor(copy.dst, copy.dstRoot, [&](const std::string& dir, std::string_view rel) {
            if (const auto it = byOld_.find(dir); it != byOld_.end()) dirs_[it->second].spoiled = true;
            if (const auto it = byMade_.find(dir); it != byMade_.end()) {
                DirRename& pairOf = dirs_[it->second];
                if (removal.src == pairOf.old + std::string(rel)) {
                    pairOf.members.push_back(rename);
                    pairOf.fileRels.emplace(rel);
                } else {
                    pairOf.spoiled = true;
                }
            }
            return true;
        });
        forEachAncestor(removal.src, removal.srcRoot, [&](const std::string& dir, std::string_view rel) {
            if (const auto it = byMade_.find(dir); it != byMade_.end()) dirs_[it->second].spoiled = true;
            if (const auto it = byOld_.find(dir); it != byOld_.end())
                if (copy.dst != dirs_[it->second].made + std::string(rel)) dirs_[it->second].spoiled = true;
            return true;
        });
    }

    void spoilAround(const std::string& path, std::uint32_t root) {
        forEachAncestor(path, root, [&](const std::string& dir, std::string_view) {
            if (const auto it = byMade_.find(dir); it != byMade_.end()) dirs_[it->second].spoiled = true;
            if (const auto it = byOld_.find(dir); it != byOld_.end()) dirs_[it->second].spoiled = true;
            return true;
        });
    }

    bool insideAccepted(const std::string& path, std::uint32_t root) const {
        bool inside = false;
        forEachAncestor(path, root, [&](const std::string& dir, std::string_view) {
            const auto it = byMade_.find(dir);
            inside = it != byMade_.end() && dirs_[it->second].accepted;
            return !inside;
        });
        return inside;
    }

    // On the disk: the new directory does not exist, the old one is on its volume with the permission bits a
    // creation would give, and holds exactly the renamed files and the removed sub-directories (no link, no
    // file left out by the scan), which would otherwise move along with it.
    bool holdsExactly(DirRename& dir) const {
        const auto mode = platform::newDirectoryMode();
        const auto device = platform::deviceOf(dir.made);
        if (!mode || !device || !freeName(dir.made, dir.madeRoot)) return false;
        const auto old = stateOf(dir.old, dir.oldRoot);
        if (!old || !old->isDirectory || old->mode != *mode || old->id.device != *device) return false;
        platform::Directory top = platform::Directory::open(dir.old);
        if (!top.isOpen() || top.identity() != old->id) return false;
        dir.twin = act::Twin{old->id, old->ctimeNs};
        std::size_t files = 0;
        std::size_t dirs = 0;
        std::vector<std::pair<platform::Directory, std::string>> pending;
        pending.emplace_back(std::move(top), std::string());
        while (!pending.empty()) {
            auto [directory, rel] = std::move(pending.back());
            pending.pop_back();
            const platform::DirListing listing = directory.read();
            if (listing.error != platform::kOk || listing.symlinksSkipped != 0 ||
                listing.temporariesSkipped != 0 || listing.trashesSkipped != 0)
                return false;
            for (const platform::DirEntry& entry : listing.entries) {
                const std::string path = rel + kSep + entry.name;
                if ((entry.attr & platform::kAttrDirectory) == 0) {
                    if (!dir.fileRels.contains(path)) return false;
                    ++files;
                    continue;
                }
                const auto sub = stateOf(dir.old + path, dir.oldRoot);
                if (!dir.dirRels.contains(path) || !sub || sub->mode != *mode) return false;
                ++dirs;
                pending.emplace_back(directory.openChild(entry.name), path);
            }
        }
        return files == dir.fileRels.size() && files == dir.members.size() && dirs == dir.dirRels.size();
    }

    // ---- The new list 2 ----

    void writeStep(std::size_t index, ActionLists& lists, PlanView& view, RenameCount& count) {
        const PlannedStep& step = files_[index];
        if (renamedAway_[index]) return;
        if (const auto dir = inDirRename_[index]) {
            DirRename& renamed = dirs_[*dir];
            if (renamed.emitted) return;
            renamed.emitted = true;
            addAction(lists, lists.actList2, ACT_MOVE, renamed.old, renamed.made, 0, renamed.oldRoot,
                      renamed.madeRoot)
                .twin = renamed.twin;
            view.showPlannedAction(kRenameDirCode, clBlue, kRenameVerb, clBlack, renamed.old + " en ", clRed,
                                   renamed.made, clGreen, DISP_FILE);
            ++count.directories;
            return;
        }
        if (const auto rename = renameOfCopy_[index]) {
            const PlannedStep& removal = files_[renames_[*rename].removal];
            const FileState& old = states_.at(renames_[*rename].removal);
            addAction(lists, lists.actList2, ACT_MOVE, removal.src, step.dst, step.size, removal.srcRoot,
                      step.dstRoot)
                .twin = act::Twin{old.id, old.ctimeNs};
            view.showPlannedAction(kRenameFileCode, clBlue, kRenameVerb, clBlack, removal.src + " en ", clRed,
                                   step.dst, clGreen, DISP_FILE);
            ++count.files;
            return;
        }
        addAction(lists, lists.actList2, step.kind, step.src, step.dst, step.size, step.srcRoot, step.dstRoot)
            .twin = step.twin;
    }

    const std::vector<PlannedStep>& files_;
    const std::vector<PlannedStep>& made_;
    const std::vector<PlannedStep>& removed_;
    Pump& pump_;
    std::unordered_map<std::string, int> uses_;
    std::unordered_map<std::size_t, FileState> states_;
    std::unordered_map<std::int64_t, ByTime> removals_;
    DigestsOnce heads_{headDigest};
    DigestsOnce digests_{md5::fileDigest};
    std::vector<FileRename> renames_;
    std::vector<std::optional<std::size_t>> renameOfCopy_;
    std::vector<bool> renamedAway_;
    std::vector<std::optional<std::size_t>> inDirRename_;
    std::unordered_map<std::string, std::uint32_t> madePaths_;
    std::unordered_map<std::string, std::uint32_t> removedPaths_;
    std::vector<DirRename> dirs_;
    std::unordered_map<std::string, std::size_t> byMade_;
    std::unordered_map<std::string, std::size_t> byOld_;
};

// Lines kept back until it is known whether they say anything new.
class HeldLines final : public PlanView {
public:
    void showPlannedAction(const std::string& piece1, Colour colour1, const std::string& piece2,
                           Colour colour2, const std::string& piece3, Colour colour3,
                           const std::string& piece4, Colour colour4, int displayKind) override {
        lines_.push_back({piece1, colour1, piece2, colour2, piece3, colour3, piece4, colour4, displayKind});
    }
    void showIn(PlanView& view) const {
        for (const Line& line : lines_)
            view.showPlannedAction(line.piece1, line.colour1, line.piece2, line.colour2, line.piece3,
                                   line.colour3, line.piece4, line.colour4, line.displayKind);
    }

private:
    struct Line {
        std::string piece1;
        Colour colour1;
        std::string piece2;
        Colour colour2;
        std::string piece3;
        Colour colour3;
        std::string piece4;
        Colour colour4;
        int displayKind;
    };
    std::vector<Line> lines_;
};

}  // namespace

void RenamePlanner::directoriesPlanned(const ActionLists& lists) {
    made_ = stepsOf(lists.actList1);
    removed_ = stepsOf(lists.actList3);
    left_ = fingerprintOf(lists);
}

RenameCount RenamePlanner::rewrite(ActionLists& lists, PlanView& view, Pump& pump) {
    // Lists set by someone else since: those are the directory plan now.
    const std::vector<std::string> before = fingerprintOf(lists);
    if (before != left_) directoriesPlanned(lists);
    filesLeft_.clear();
    renamed_ = false;
    // Every rename stands for a copy, a directory's for those of its files: a plan without a copy (a
    // duplicate search's) stays as it is, and its steps are not held a second time to find none.
    if (!holdsCopy(lists.actList2)) {
        lists.copyTotalKB = 0;  // as a rewrite sums it again from the copies
        files_ = {};
        left_ = before;
        return {};
    }
    files_ = stepsOf(lists.actList2);
    Rewrite rewrite(files_, made_, removed_, pump);
    RenameCount count;
    {
        // Tens of thousands of looks below the two roots: each root opened once, the directories of the
        // plan kept from one look to the next (each checked again before it serves), as a run does.
        const RunScope scope(platform::systemFileOps());
        if (!rewrite.run()) return count;
    }
    rewrite.writeInto(lists, view, count);
    left_ = fingerprintOf(lists);
    renamed_ = count.files + count.directories > 0;
    // Only a list 2 that holds renames is ever rewritten again: without any, neither the plan before the
    // rewrite nor the texts of the one after are kept.
    if (renamed_)
        filesLeft_ = fingerprintOf(lists.actList2);
    else
        files_ = {};
    count.directoryListsChanged = left_ != before;
    return count;
}

RenameCount RenamePlanner::rewriteAgain(ActionLists& lists, PlanView& view, Pump& pump) {
    if (!renamed_ || fingerprintOf(lists.actList2) != filesLeft_) return {};
    const std::vector<std::string> before = filesLeft_;
    lists.actList2.clear();
    lists.copyTotalKB = 0;
    for (const PlannedStep& step : files_)
        addAction(lists, lists.actList2, step.kind, step.src, step.dst, step.size, step.srcRoot, step.dstRoot)
            .twin = step.twin;
    HeldLines lines;
    RenameCount count = rewrite(lists, lines, pump);
    count.fileListChanged = fingerprintOf(lists.actList2) != before;
    if (count.fileListChanged) lines.showIn(view);
    return count;
}

}  // namespace fopa
