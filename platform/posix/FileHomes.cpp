// Portable or installed: where the profile store, logs and scripts live.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Platform.h"

namespace platform {

namespace {

constexpr const char* kStoreName = "fopa.ini";
constexpr const char* kProgramDir = "folderpact";

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A root of "/" keeps its one separator.
std::string inside(const std::string& dir, const char* name) {
    return (dir.empty() || dir.back() != kSep ? dir + kSep : dir) + name;
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are to be ignored),
// else the default below the home directory.
std::string baseDir(const char* variable, const char* defaultBelowHome) {
    const char* value = std::getenv(variable);
    std::string dir = value && value[0] == kSep ? value : inside(homeDir(), defaultBelowHome);
    while (dir.size() > 1 && dir.back() == kSep)
        dir.pop_back();
    return dir;
}

std::string programDirBelow(const std::string& base) {
    return inside(base, kProgramDir) + kSep;
}

// Every missing level of `dir`, as mkdir -p makes them.
void createDirectories(const std::string& dir) {
    for (std::size_t end = dir.find(kSep, 1); end != std::string::npos; end = dir.find(kSep, end + 1)) {
        const std::string prefix = dir.substr(0, end);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

FileHomes fileHomesFor(const std::string& executableDir) {
    if (access(executableDir.c_str(), W_OK) == 0 && isRegularFile(executableDir + kStoreName))
        return {executableDir, executableDir, true};
    return {programDirBelow(baseDir("XDG_CONFIG_HOME", ".config")),
            programDirBelow(baseDir("XDG_DATA_HOME", ".local/share")), false};
}

FileHomes fileHomes() {
    return fileHomesFor(executableDir());
}

void createFileHomes(const FileHomes& homes) {
    if (homes.portable) return;
    createDirectories(homes.store);
    createDirectories(homes.data);
}

}  // namespace platform
