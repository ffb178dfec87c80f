// Extended attributes and ACLs go with every staged copy, as `cp -a` keeps them: on one file system, over an
// existing file, and to another volume, for a copy and for a move by copying. In a run, the undo of a move
// by copying brings them back, and a target that cannot hold them still gets the copy, with a failure line
// that names what it lacks.
#include <endian.h>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Outcome.h"
#include "engine/TabAction.h"
#include "engine/Undo.h"
#include "platform/FileSystem.h"
#include "platform/posix/CopyFile.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/UndoSupport.h"
#include "tests/support/TempTree.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace platform;
using fopa::test::exists;
using fopa::test::Plan;
using fopa::test::PrivateVolume;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::runningAsRoot;
using fopa::test::SafeRun;
using fopa::test::statOf;
using fopa::test::TempTree;
using fopa::test::TestHome;

using Attributes = std::map<std::string, std::string>;
using Names = std::vector<std::string>;

// Every extended attribute of the file, read without the code under test.
Attributes attributesOf(const std::string& path) {
    Attributes found;
    std::string names(XATTR_LIST_MAX, '\0');
    const ssize_t listed = llistxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        std::string value(XATTR_SIZE_MAX, '\0');
        const ssize_t size = lgetxattr(path.c_str(), names.data() + at, value.data(), value.size());
        value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
        found[names.data() + at] = value;
    }
    return found;
}

// user::rw- user:1234:rw- group::r-- mask::rw- other::---: the mode reads 0660, yet the owning group may
// only read.
std::string aclLettingAUserWrite() {
    std::string bytes;
    const auto put = [&bytes](auto value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(htole32(POSIX_ACL_XATTR_VERSION));
    constexpr auto kNoId = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
    const struct {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    } entries[] = {{ACL_USER_OBJ, ACL_READ | ACL_WRITE, kNoId},
                   {ACL_USER, ACL_READ | ACL_WRITE, 1234},
                   {ACL_GROUP_OBJ, ACL_READ, kNoId},
                   {ACL_MASK, ACL_READ | ACL_WRITE, kNoId},
                   {ACL_OTHER, 0, kNoId}};
    for (const auto& entry : entries) {
        put(htole16(entry.tag));
        put(htole16(entry.permissions));
        put(htole32(entry.id));
    }
    return bytes;
}

void set(const std::string& path, const Attributes& attributes) {
    for (const auto& [name, value] : attributes)
        EXPECT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
            << name << ": " << std::strerror(errno);
}

// Two user attributes and the ACL above, which the owner of a file may always set; what the file has then.
Attributes giveUserAttributes(const std::string& path, const std::string& tag) {
    set(path, {{"user.a", tag}, {"user.b", tag + tag}, {"system.posix_acl_access", aclLettingAUserWrite()}});
    return attributesOf(path);
}

// Those, a value too big for a small buffer, and security and trusted attributes where this user may set
// them (as root).
Attributes giveEveryAttribute(const std::string& path) {
    giveUserAttributes(path, "1");
    set(path, {{"user.big", std::string(3000, 'b')}});
    if (runningAsRoot()) set(path, {{"security.fopa-test", "label"}, {"trusted.fopa-test", "root's"}});
    return attributesOf(path);
}

struct Case {
    const char* name;
    bool otherVolume;   // the target on a tmpfs of its own, the source on the temporary trees' file system
    bool targetExists;  // with attributes of its own, which must not stay
    bool move;          // flushed, placed, then the source deleted, as a move by copying does
};

TEST(XattrTest, AttributesAndTheAclGoWithTheCopyAsCpKeepsThem) {
    const Case cases[] = {
        {"a copy", false, false, false},
        {"a copy over an existing file", false, true, false},
        {"a copy to another volume", true, false, false},
        {"a copy over a file of another volume", true, true, false},
        {"a move by copying to another volume", true, false, true},
    };
    PrivateVolume volume;
    bool rowsSkipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherVolume && volume.root().empty()) {
            rowsSkipped = true;
            continue;
        }
        TempTree tree;
        TempTree there(c.otherVolume ? volume.root() : tree.root());
        const std::string source = tree.file("src/f", "content", 1500000000);
        const Attributes given = giveEveryAttribute(source);
        const mode_t mode = statOf(source).st_mode;
        const std::string target = c.targetExists ? there.file("dst/f", "old") : there.dir("dst") + "/f";
        if (c.targetExists) set(target, {{"user.old", "x"}});
        const std::string oracle = there.path("dst/cp-a");
        const bool cpKeeps =
            std::system(("cp -a '" + source + "' '" + oracle + "' 2>/dev/null").c_str()) == 0;

        std::unique_ptr<StagedCopy> staged;
        FileOps& ops = systemFileOps();
        ASSERT_EQ(ops.StageCopy(source, target, Replace::Yes, nullptr, staged), kOk);
        ASSERT_EQ(ops.FlushStaged(*staged), kOk);
        ASSERT_EQ(ops.PlaceStaged(*staged), kOk);
        if (c.move) {
            ASSERT_EQ(ops.DeleteCopiedSource(*staged), kOk);
        }

        EXPECT_EQ(staged->attributesNotKept(), std::vector<std::string>{});
        EXPECT_EQ(readFile(target), "content");
        EXPECT_EQ(attributesOf(target), given);
        EXPECT_EQ(statOf(target).st_mode, mode);
        EXPECT_EQ(exists(source), !c.move);
        if (cpKeeps) {
            EXPECT_EQ(attributesOf(target), attributesOf(oracle));
            EXPECT_EQ(statOf(target).st_mode, statOf(oracle).st_mode);
        }
    }
    if (rowsSkipped) GTEST_SKIP() << "no private mount here: another volume cannot be made";
}

void write(const std::string& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(content.c_str(), file);
    std::fclose(file);
}

TEST(XattrTest, AMoveAcrossVolumesKeepsTheAttributesAndItsUndoBringsThemBack) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    TempTree tree;
    const std::string moved = tree.file("moved", "moving", 1500000000);
    const std::string copied = tree.file("copied", "copying", 1500000000);
    const Attributes movedHas = giveUserAttributes(moved, "m");
    const Attributes copiedHas = giveUserAttributes(copied, "c");
    const mode_t movedMode = statOf(moved).st_mode;
    const std::string replaced = volume.root() + "/copied";
    write(replaced, "replaced");
    set(replaced, {{"user.replaced", "r"}});
    Plan plan;
    plan.move2(moved, volume.root() + "/moved");
    plan.copy(copied, replaced);

    SafeRun run(systemFileOps(), true, home.journalDir());
    fopa::NoPump pump;
    ASSERT_TRUE(run.runAll(plan.lists, pump));
    ASSERT_EQ(run.recorded.bad, Names{});
    EXPECT_EQ(attributesOf(volume.root() + "/moved"), movedHas);
    EXPECT_EQ(attributesOf(replaced), copiedHas);
    EXPECT_FALSE(exists(moved));

    RecordingReport undone;
    fopa::NoPump undoPump;
    fopa::undoLastRun(home.journalDir(), systemFileOps(), undone, undoPump);
    EXPECT_EQ(undone.bad, Names{});
    EXPECT_EQ(readFile(moved), "moving");
    EXPECT_EQ(attributesOf(moved), movedHas);
    EXPECT_EQ(statOf(moved).st_mode, movedMode);
    EXPECT_EQ(readFile(replaced), "replaced");
    EXPECT_EQ(attributesOf(replaced), (Attributes{{"user.replaced", "r"}}));
}

TEST(XattrTest, ATargetWithoutAttributesGetsTheCopyAndALineNamingWhatItLacks) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    // ramfs holds no extended attribute at all; below the private tmpfs it goes with it.
    const std::string bare = volume.root() + "/ramfs";
    ASSERT_EQ(mkdir(bare.c_str(), 0755), 0);
    if (mount("fopa-test", bare.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "no ramfs here";
    TempTree tree;
    const std::string copied = tree.file("copied", "copying");
    const std::string moved = tree.file("moved", "moving");
    giveUserAttributes(copied, "c");
    giveUserAttributes(moved, "m");
    Plan plan;
    plan.copy(copied, bare + "/copied");
    plan.move2(moved, bare + "/moved");

    SafeRun run(systemFileOps(), true, home.journalDir());
    fopa::CountingReport counted(run.report);
    fopa::NoPump pump;
    EXPECT_TRUE(fopa::runAll(plan.lists, run.ops, counted, pump));

    const std::string lacks = "Attributs étendus non copiés : system.posix_acl_access, user.a, user.b -> ";
    EXPECT_EQ(run.recorded.ok,
              (Names{"Opération réussie -> Copie \"" + copied + "\" \"" + bare + "/copied\"",
                     "Opération réussie -> Déplacement2 \"" + moved + "\" \"" + bare + "/moved\""}));
    EXPECT_EQ(run.recorded.bad, (Names{lacks + "Copie \"" + copied + "\" \"" + bare + "/copied\"",
                                       lacks + "Déplacement2 \"" + moved + "\" \"" + bare + "/moved\""}));
    EXPECT_EQ(fopa::exitStatus({counted.failures(), false}, false), 1);
    EXPECT_EQ(readFile(bare + "/copied"), "copying");
    EXPECT_EQ(readFile(bare + "/moved"), "moving");
    EXPECT_FALSE(exists(moved));
    // Without the ACL the group bits are the owning group's own, not the mask the named user had.
    EXPECT_EQ(statOf(bare + "/copied").st_mode & 07777, 0640u);
}

}  // namespace
