// Portable or installed: where the profile store, logs and scripts live; where the journals live.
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

// An XDG base directory: the variable when it holds an absolute path (relative ones are to be ignored),
// else the default below the home directory; "" when there is no home to put it under.
std::string baseDir(const char* variable, const char* defaultBelowHome) {
    const char* value = std::getenv(variable);
    std::string dir;
    if (value && value[0] == kSep) {
        dir = value;
    } else if (const std::string home = homeDir(); !home.empty()) {
        dir = joinedPath(home, defaultBelowHome);
    }
    return withoutTrailingSeparators(dir);
}

std::string programDirBelow(const std::string& base) {
    return joinedPath(base, kProgramDir) + kSep;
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
    FileHomes beside{executableDir, executableDir, true};
    if (access(executableDir.c_str(), W_OK) == 0 && isRegularFile(executableDir + kStoreName)) return beside;
    const std::string config = baseDir("XDG_CONFIG_HOME", ".config");
    const std::string data = baseDir("XDG_DATA_HOME", ".local/share");
    // Without a home (no HOME and no entry in the user database) nothing under "/" is guessed: the files
    // stay beside the program, where a failing save says why.
    if (config.empty() || data.empty()) return beside;
    return {programDirBelow(config), programDirBelow(data), false};
}

FileHomes fileHomes() {
    return fileHomesFor(executableDir());
}

std::string stateDirectory() {
    std::string base = baseDir("XDG_STATE_HOME", ".local/state");
    if (base.empty()) base = homeDir() + kSep + ".local/state";
    return joinedPath(base, kProgramDir);
}

std::string cacheDirectory() {
    const std::string base = baseDir("XDG_CACHE_HOME", ".cache");
    return base.empty() ? std::string() : joinedPath(base, kProgramDir);
}

void createFileHomes(const FileHomes& homes) {
    if (homes.portable) return;
    createDirectories(homes.store);
    createDirectories(homes.data);
}

}  // namespace platform
