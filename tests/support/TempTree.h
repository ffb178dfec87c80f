// Real temporary trees for the tests: a directory removed at the end, files with given content and times.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fopa::test {

class TempTree {
public:
    TempTree();
    // A tree in another base directory (another file system, for cross-device cases).
    explicit TempTree(const std::string& baseDirectory);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Root of the tree, without a trailing separator.
    const std::string& root() const { return root_; }
    // root + "/" + relative
    std::string path(const std::string& relative) const;

    // Writes a file (creating missing parents) with the content and, when given, the modification time.
    std::string file(const std::string& relative, const std::string& content = "", std::time_t mtime = 0);
    // Creates a directory and its missing parents.
    std::string dir(const std::string& relative);
    // Creates below `relative` a chain of directories whose full path is at least minLength bytes long
    // (beyond PATH_MAX when asked), one mkdirat at a time so no call sees the whole path. Returns the path.
    std::string deepDir(const std::string& relative, std::size_t minLength);

private:
    std::string root_;
};

// Whole content of a file; throws when it cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// What treeOf records of each entry besides its name and its kind, which it always records: a file as its
// bytes, a directory as "<dir>", a symbolic link as "<link -> target>" (never followed), anything else as
// "<other>".
struct Recorded {
    bool modes = true;            // permission, set-id and sticky bits
    bool times = true;            // modification times (ns) of files, links and other entries
    bool directoryTimes = false;  // those of directories too: any entry made or removed in one, even a
                                  // temporary file, moves its time
    bool linkCounts = false;      // a file's number of names: a hard link made instead of a copy shows
};
// Names, kinds, bytes and link targets only: for a tree compared with a literal or with another tree.
inline constexpr Recorded kContentsOnly{.modes = false, .times = false};
// Everything treeOf can record: for a tree that must be left exactly as it was.
inline constexpr Recorded kEverything{.directoryTimes = true, .linkCounts = true};

// Every entry below root, hidden ones included (root itself is not one): relative path -> what is recorded.
// A root that cannot be walked, an entry that vanishes or a file that cannot be read throws.
using Tree = std::map<std::string, std::string>;
Tree treeOf(const std::string& root, const Recorded& recorded = {});

// The entry's own status (a link's, not its target's); a failure fails the test.
struct stat statOf(const std::string& path);
// Names in a directory, sorted (no "." or "..").
std::vector<std::string> listNames(const std::string& directory);
// Local time to seconds since the epoch.
std::time_t localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
bool runningAsRoot();
// Runs fn as an unprivileged user (a forked child that drops to nobody when the tests run as root, so
// access rights really apply) and returns its result; 125 when the child could not drop its rights.
int runUnprivileged(const std::function<int()>& fn);

// Checks that must not go through the code under test, for paths of any length: the directory is opened
// one component at a time (-1 on failure), files are then written and read relative to it.
int openDirectoryByComponents(const std::string& path);
void writeFileAt(int dirFd, const std::string& name, const std::string& content);
std::string readFileAt(int dirFd, const std::string& name);

}  // namespace fopa::test
