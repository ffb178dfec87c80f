// The trash tests' helpers: a home and data directory of their own (so the user's real trash is never
// touched), and a second volume the test owns (a private tmpfs mount) for the trash of another volume.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempTree.h"

namespace fopa::test {

// Sets environment variables for the life of the object, then puts back what was there. Named apart from
// the one-variable ScopedEnv of Scoped.h: two classes of one name in one test program break the ODR.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    ScopedEnvironment& set(const std::string& name, const std::string& value) {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }
    ScopedEnvironment& unset(const std::string& name) {
        remember(name);
        unsetenv(name.c_str());
        return *this;
    }

private:
    void remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// HOME, XDG_DATA_HOME and XDG_STATE_HOME inside a temporary tree on the same volume as the other temporary
// trees, so that their files go to this home's trash.
struct TestHome {
    TempTree tree;
    ScopedEnvironment env;
    TestHome() {
        env.set("HOME", tree.dir("home"))
            .set("XDG_DATA_HOME", tree.dir("home/data"))
            .set("XDG_STATE_HOME", tree.dir("home/state"));
    }
    std::string trashDir() const { return tree.path("home/data/Trash"); }
    std::string journalDir() const { return tree.path("home/state/folderpact"); }
};

// A tmpfs mounted in a mount namespace of this process alone: another volume whose top directory the test
// controls, gone with the process. Empty root() when the system does not allow it (the test then skips).
class PrivateVolume {
public:
    PrivateVolume() {
        if (unshare(CLONE_NEWNS) != 0) return;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        const std::string point = mountPoint_.dir("volume");
        if (mount("fopa-test", point.c_str(), "tmpfs", 0, "mode=0755") != 0) return;
        root_ = point;
    }
    ~PrivateVolume() {
        if (!root_.empty()) umount2(root_.c_str(), MNT_DETACH);
    }
    PrivateVolume(const PrivateVolume&) = delete;
    PrivateVolume& operator=(const PrivateVolume&) = delete;

    const std::string& root() const { return root_; }

private:
    TempTree mountPoint_;
    std::string root_;
};

}  // namespace fopa::test
