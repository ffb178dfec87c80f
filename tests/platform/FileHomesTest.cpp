// Portable or installed: where the store, logs and scripts go, decided from the program's directory and the
// user's XDG variables, and the directories an installed layout creates.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "tests/support/TempTree.h"

namespace {

using fopa::test::TempTree;

// Sets or clears the variables a case names, for the life of the object.
class Environment {
public:
    // Saves the old value as a copy before changing it, since setenv may invalidate what getenv
    // returned. Only the pointer to `name` is kept, so the name must outlive the object, as string
    // literals do. A null value unsets the variable.
    void set(const char* name, const char* value) {
        saved_.emplace_back(name,
                            std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores in reverse, so a variable set twice gets back its first value: after a, b, c the
    // saved values are a and b, and a is written last.
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(FileHomes, PortableOnlyBesideAWritableProgramThatHasItsStore) {
    TempTree tree;
    const std::string home = tree.dir("home");
    const std::string withStore = tree.dir("portable") + "/";
    tree.file("portable/fopa.ini");
    const std::string withoutStore = tree.dir("installed") + "/";
    // Here the store's name belongs to a directory, so a check for mere existence would wrongly
    // answer portable.
    tree.dir("odd/fopa.ini");
    const std::string storeIsADirectory = tree.path("odd") + "/";
    const std::string xdgHome = home + "/.config/folderpact/", xdgData = home + "/.local/share/folderpact/";
    const struct {
        const char* name;
        std::string dir;
        const char* config;  // XDG_CONFIG_HOME, null: unset
        const char* data;    // XDG_DATA_HOME
        std::string store, files;
        bool portable;
    } cases[] = {
        {"store beside", withStore, nullptr, nullptr, withStore, withStore, true},
        {"no store beside", withoutStore, nullptr, nullptr, xdgHome, xdgData, false},
        {"a directory named like the store", storeIsADirectory, nullptr, nullptr, xdgHome, xdgData, false},
        {"XDG variables", withoutStore, "/srv/conf//", "/srv/data", "/srv/conf/folderpact/",
         "/srv/data/folderpact/", false},
        {"relative XDG variables are ignored", withoutStore, "conf", "", xdgHome, xdgData, false},
        {"XDG at the root", withoutStore, "/", "/", "/folderpact/", "/folderpact/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case and destroyed at its end, so no case sees the variables of
        // the one before.
        Environment env;
        env.set("HOME", home.c_str());
        env.set("XDG_CONFIG_HOME", c.config);
        env.set("XDG_DATA_HOME", c.data);
        const platform::FileHomes homes = platform::fileHomesFor(c.dir);
        EXPECT_EQ(homes.store, c.store);
        EXPECT_EQ(homes.data, c.files);
        EXPECT_EQ(homes.portable, c.portable);
    }
}

// A store beside a program the user cannot write to (an installed copy) is not the user's.
TEST(FileHomes, AStoreBesideAProgramTheUserCannotWriteIsNotPortable) {
    TempTree tree;
    const std::string dir = tree.dir("bin") + "/";
    tree.file("bin/fopa.ini");
    // Others must be able to pass through the root to reach the program's directory; otherwise the
    // store would be out of reach and the test would pass for the wrong reason.
    ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const int result = fopa::test::runUnprivileged([&] {
        setenv("HOME", "/nonexistent-home", 1);
        unsetenv("XDG_CONFIG_HOME");
        const platform::FileHomes homes = platform::fileHomesFor(dir);
        return !homes.portable && homes.store == "/nonexistent-home/.config/folderpact/" ? 0 : 1;
    });
    // Gives the owner write permission again, without which a user other than root could not
    // remove the directory's files.
    chmod(dir.c_str(), 0755);
    // Kept apart from the check below, so that a failure to change user is not taken for a wrong
    // answer.
    ASSERT_NE(result, 125) << "could not drop privileges";
    EXPECT_EQ(result, 0);
}

// A path that cannot be examined gives 0, so a directory that was never created fails the
// comparison with 0700.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Both paths lack several levels, and each level created must be 0700, not just the last.
TEST(FileHomes, AnInstalledLayoutCreatesItsMissingDirectoriesPrivately) {
    TempTree tree;
    const std::string kept = tree.dir("kept");
    chmod(kept.c_str(), 0755);
    platform::createFileHomes({kept + "/conf/folderpact/", tree.path("data/a/folderpact/"), false});
    EXPECT_EQ(modeOf(kept), mode_t(0755));  // an existing directory keeps its mode
    for (const char* made : {"kept/conf", "kept/conf/folderpact", "data", "data/a", "data/a/folderpact"})
        EXPECT_EQ(modeOf(tree.path(made)), mode_t(0700)) << made;

    const std::string beside = tree.dir("portable") + "/";
    // The same call with portable set must create nothing, although the directories named are
    // missing.
    platform::createFileHomes({beside + "never/", beside + "never/", true});
    EXPECT_FALSE(fopa::test::exists(beside + "never"));
}

}  // namespace
