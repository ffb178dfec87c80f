/*
 * Decides whether two items touch the same files, by comparing their paths as text and then their
 * directory entry keys, which catch two spellings of one directory.
 */
#include "engine/SideBySide.h"

namespace fopa {

std::size_t EntryKeyHash::operator()(const EntryKey& key) const {
    return platform::nameHash(key.name) ^ std::hash<std::uint64_t>{}(key.dir.inode * 31 + key.dir.device);
}

EntryKey EntryKeys::of(const std::string& path) {
    const std::size_t slash = path.rfind(platform::kSep);
    if (slash == std::string::npos) return {{}, path};
    // For "/a" the slash is at 0 and the directory is "", which the lookup below completes to
    // "/.", the root.
    const std::string directory = path.substr(0, slash);
    auto it = directories_.find(directory);
    // "/." names the directory a link leads to, not the link.
    if (it == directories_.end())
        it = directories_.emplace(directory, platform::fileId(directory + platform::kSep + ".")).first;
    if (!it->second) return {{}, path};
    return {*it->second, path.substr(slash + 1)};
}

bool sameOrAbove(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    // "/a/b" is above "/a/b/c" but not above "/a/bc", where the character at index 4 is no
    // separator.
    return b.starts_with(a) && (a.size() == b.size() || b[a.size()] == platform::kSep);
}

bool touchBoth(const Touched& a, const Touched& b) {
    if (a.alone || b.alone) return true;
    for (const std::string* x : {&a.src, &a.dst})
        for (const std::string* y : {&b.src, &b.dst})
            if (!x->empty() && !y->empty() && sameOrAbove(*x, *y)) return true;
    for (const EntryKey& x : a.keys)
        for (const EntryKey& y : b.keys)
            if (x == y) return true;
    return false;
}

}  // namespace fopa
