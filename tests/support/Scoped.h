// Scoped changes of the process that a test makes and undoes: an environment variable, the current directory,
// the processors the thread may run on.
#pragma once

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fopa::test {

// Sets an environment variable (or clears it, given no value) for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Changes the current directory for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& path) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

// Pins the calling thread to the first processor it may use, for the lifetime of the object.
class ScopedOneProcessor {
public:
    ScopedOneProcessor() {
        sched_getaffinity(0, sizeof all_, &all_);
        int first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &all_))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~ScopedOneProcessor() { restore(); }
    ScopedOneProcessor(const ScopedOneProcessor&) = delete;
    ScopedOneProcessor& operator=(const ScopedOneProcessor&) = delete;

    bool pinned() const { return pinned_; }
    const cpu_set_t& before() const { return all_; }
    void restore() {
        if (pinned_) sched_setaffinity(0, sizeof all_, &all_);
        pinned_ = false;
    }

private:
    cpu_set_t all_{};
    bool pinned_ = false;
};

}  // namespace fopa::test
