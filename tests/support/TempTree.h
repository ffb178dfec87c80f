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
// Every entry below root: files as content, mode and modification time (ns); directories as their mode.
using Tree = std::map<std::string, std::string>;
Tree treeOf(const std::string& root);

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
