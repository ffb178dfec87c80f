/*
 * Builds throwaway directory trees for tests, describes their state as comparable text, and
 * removes them again. A TempTree makes its unique root on construction, its helpers create entries
 * below that root, and treeOf turns a tree into a map from relative path to description, so that
 * two states can be compared. Trees deeper than PATH_MAX are built, reached and unlocked through
 * directory descriptors, one component at a time. Other helpers read and write files, make local
 * times, or run a function without root's rights.
 */
#include "tests/support/TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fopa::test {

namespace {

// Gives the digits without a leading 0: mode bits 0644 become "644".
std::string octal(unsigned value) {
    std::ostringstream text;
    text << std::oct << value;
    return text.str();
}

// The nanoseconds are not padded, so 5 s and 7 ns give "5.7". The text serves to compare times for
// equality and is not a decimal number.
std::string timeOf(const struct stat& st) {
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string describe(const std::string& path, const struct stat& st, const Recorded& recorded) {
    const bool directory = S_ISDIR(st.st_mode);
    // Only regular files are read. Opening a FIFO, for instance, could block, so other kinds get a
    // fixed text.
    std::string text = directory             ? "<dir>"
                       : S_ISLNK(st.st_mode) ? "<link -> " + fs::read_symlink(path).string() + ">"
                       : S_ISREG(st.st_mode) ? readFile(path)
                                             : "<other>";
    if (recorded.modes) text += " mode " + octal(st.st_mode & 07777);
    // Directories have a switch of their own, because adding or removing an entry changes a
    // directory's modification time.
    if (directory ? recorded.directoryTimes : recorded.times) text += " mtime " + timeOf(st);
    if (recorded.linkCounts && S_ISREG(st.st_mode)) text += " links " + std::to_string(st.st_nlink);
    return text;
}

}  // namespace

Tree treeOf(const std::string& root, const Recorded& recorded) {
    Tree out;
    // The iterator does not follow links to directories, so such a link is one entry. The root
    // itself is not listed.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
        // Cuts the root and the slash after it: with root "/tmp/a", "/tmp/a/b/c" is stored as
        // "b/c". The root must therefore be given without a trailing slash.
        out[path.substr(root.size() + 1)] = describe(path, st, recorded);
    }
    return out;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    // A failure here marks the test as failed but does not end it; the caller then gets the zeroed
    // struct.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

namespace {

// Gives the owner every right on a directory and all directories below it, by descriptor so that trees
// deeper than PATH_MAX are handled too.
void grantOwnerAccess(int parentFd, const char* name) {
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return;
    // The rights must come before the openat below, which needs read permission. A mode of 0555
    // becomes 0755, and the mask drops the file type bits.
    fchmodat(parentFd, name, (st.st_mode | S_IRWXU) & 07777, 0);
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* stream = fdopendir(fd);
    if (!stream) {
        // Until fdopendir succeeds the descriptor is still ours to close; afterwards closedir
        // closes it along with the stream.
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(stream)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..") continue;
        // Some file systems report no entry type; the recursive call then finds it out with
        // fstatat and returns at once for anything but a directory.
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) grantOwnerAccess(fd, child.c_str());
    }
    closedir(stream);
}

}  // namespace

TempTree::TempTree() : TempTree(fs::temp_directory_path().string()) {}

TempTree::TempTree(const std::string& baseDirectory) {
    std::string pattern = baseDirectory + "/fopa-test-XXXXXX";
    // mkdtemp creates the directory and writes the chosen name over the X's in place, so `pattern`
    // then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + baseDirectory);
    root_ = pattern;
}

TempTree::~TempTree() {
    // Give write and search rights back first, so read-only fixtures can be removed.
    grantOwnerAccess(AT_FDCWD, root_.c_str());
    std::error_code error;
    // The error_code overload reports failures without a filesystem_error, which must not escape
    // from a destructor.
    fs::remove_all(root_, error);
}

std::string TempTree::path(const std::string& relative) const {
    return root_ + "/" + relative;
}

std::string TempTree::file(const std::string& relative, const std::string& content, std::time_t mtime) {
    std::string full = path(relative);
    fs::create_directories(fs::path(full).parent_path());
    {
        // The inner block closes the stream before the time is set; a later flush would overwrite
        // the modification time.
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + full);
        out << content;
    }
    // An mtime of 0 means that the file keeps its natural time, so the epoch itself cannot be
    // asked for.
    if (mtime != 0) {
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        utimensat(AT_FDCWD, full.c_str(), times, 0);
    }
    return full;
}

std::string TempTree::dir(const std::string& relative) {
    std::string full = path(relative);
    fs::create_directories(full);
    return full;
}

std::string TempTree::deepDir(const std::string& relative, std::size_t minLength) {
    std::string full = dir(relative);
    int fd = open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string name(200, 'd');
    // Each level adds 201 characters, a slash and 200 letters. From a path of 100 with minLength
    // 500, the length goes to 301 and then 502, so two levels are made.
    while (fd >= 0 && full.size() < minLength) {
        if (mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) break;
        const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = child;
        full += "/" + name;
    }
    if (fd < 0 || full.size() < minLength) throw std::runtime_error("cannot build a deep directory");
    close(fd);
    return full;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path) {
    // lstat looks at the link itself, so a dangling symbolic link counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listNames(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

bool runningAsRoot() {
    return geteuid() == 0;
}

// Returns a descriptor that the caller must close, or -1 as soon as one component cannot be
// opened. Empty components are skipped, so "/a//b" opens "/", then "a", then "b".
int openDirectoryByComponents(const std::string& path) {
    int fd = open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    while (fd >= 0 && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        const int child = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = child;
    }
    return fd;
}

void writeFileAt(int dirFd, const std::string& name, const std::string& content) {
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    // The content must go out in a single write; a short count is treated as a failure.
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    if (!written) throw std::runtime_error("cannot write " + name);
}

std::string readFileAt(int dirFd, const std::string& name) {
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + name);
    std::string content;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return content;
}

// Under root, `fn` runs in a forked child, so changes it makes to memory are lost and only its
// exit status, 0 to 255, comes back. 125 and 126 also report that the child could not be set up or
// did not exit normally.
int runUnprivileged(const std::function<int()>& fn) {
    if (!runningAsRoot()) return fn();
    const pid_t child = fork();
    if (child < 0) return 125;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The groups go first and the user last, because after setuid the process no longer has
        // the right to change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
        // _exit keeps the child from running the exit handlers it inherited from the test process.
        _exit(fn());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 126;
    return WEXITSTATUS(status);
}

}  // namespace fopa::test
