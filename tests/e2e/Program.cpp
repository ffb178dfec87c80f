/*
 * Launches child programs for the tests with an environment built by the caller. Both launchers go
 * through one spawn helper: one returns the pid at once and leaves the reaping to its caller, the
 * other waits, then returns the status with the captured text. Output goes to temporary files
 * rather than pipes, so a child that prints a lot cannot block while nobody reads.
 */
#include "tests/e2e/Program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace fopa::test {
namespace {

constexpr auto kTimeout = std::chrono::seconds(60);

// Keeps the '=' so that names compare whole: "HOME=/x" gives "HOME=", which never equals
// "HOMEDIR=". Without a '=', npos + 1 wraps to 0 and the result is empty.
std::string nameOf(const std::string& setting) {
    return setting.substr(0, setting.find('=') + 1);
}

bool inherited(const std::string& name, const std::vector<std::string>& settings) {
    if (name == "DISPLAY=" || name == "WAYLAND_DISPLAY=" || name == "QT_QPA_PLATFORM=") return false;
    if (name.starts_with("LD_DEBUG")) return false;
    for (const std::string& setting : settings)
        if (nameOf(setting) == name) return false;
    return true;
}

// The pointers borrow the strings' buffers, so `texts` must outlive the result and stay
// unmodified. The final null ends the array, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size());
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

pid_t spawn(const std::string& program, std::vector<std::string> arguments,
            std::vector<std::string> environment, const posix_spawn_file_actions_t* actions) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return child;
}

int waitOrKill(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, which leaves room to check the
    // deadline between polls.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child, which would otherwise stay a zombie.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

std::string readAll(std::FILE* file) {
    std::string text;
    char buffer[4096];
    // The child wrote through a duplicate of this descriptor, which shares its file offset;
    // without the rewind, reading would start at the end.
    std::rewind(file);
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (inherited(nameOf(text), settings)) result.push_back(text);
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

pid_t startProgram(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> environment) {
    return spawn(program, std::move(arguments), std::move(environment), nullptr);
}

Ran runProgram(const std::string& program, std::vector<std::string> arguments,
               std::vector<std::string> environment) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) {
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        return {-2, {}, "no temporary file for the output"};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
    const pid_t child = spawn(program, std::move(arguments), std::move(environment), &actions);
    posix_spawn_file_actions_destroy(&actions);
    // After a failed start both files are still read, which also closes them.
    const int status = child < 0 ? -2 : waitOrKill(child);
    return {status, readAll(out), readAll(err)};
}

}  // namespace fopa::test
