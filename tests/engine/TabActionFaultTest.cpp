// Faults in the middle of an execution: whatever step fails, every file is still whole at its source or at
// its target, no temporary file is left, and the failure is one line with the system's reason.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/TabAction.h"
#include "platform/Platform.h"
#include "platform/posix/CopyFile.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/support/FaultyFileOps.h"

namespace {

using namespace fopa;
using fopa::test::FaultyFileOps;
using fopa::test::kContentsOnly;
using fopa::test::kEverything;
using fopa::test::listNames;
using fopa::test::patterned;
using fopa::test::Plan;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::TempTree;
using fopa::test::Tree;
using fopa::test::treeOf;
using platform::errorText;
using platform::OsError;
using Op = FaultyFileOps::Op;

constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::string kBig = patterned(3 * kMiB, 1);  // several chunks: a fault can strike in the middle

// A case describes one entry and the faults set before it runs. With after unset, the whole tree
// must equal the snapshot taken before the run, which is the stricter check; a case that changes
// the tree gives its expected contents instead.
struct FaultCase {
    const char* name;
    std::int32_t kind;
    const char* dst;  // the source is always "src/f", holding kBig
    std::function<void(FaultyFileOps&)> faults;
    OsError reason;             // kOk: the entry succeeds after all
    const char* word;           // the operation in the line
    Tree extraFiles;            // laid before the run besides the source
    std::optional<Tree> after;  // the whole tree afterwards; unset: as it was before
};

// The table is built at the first call, when kBig is already filled, as one case copies it into
// its expected tree. The empty braces closing a case leave the optional unset, which means "as
// before", not "an empty tree". Only the move that succeeds across devices sets it.
const std::vector<FaultCase>& faultCases() {
    static const std::vector<FaultCase> cases = {
        {"copy, disk full in the middle",
         ACT_COPY,
         "dst/f",
         [](FaultyFileOps& o) { o.failAfter(Op::StageCopy, 1, kMiB, ENOSPC); },
         ENOSPC,
         "Copie",
         {},
         {}},
        {"copy over an old target, read error in the middle",
         ACT_COPY,
         "dst/f",
         [](FaultyFileOps& o) { o.failAfter(Op::StageCopy, 1, 2 * kMiB, EIO); },
         EIO,
         "Copie",
         {{"dst/f", "old target"}},
         {}},
        {"move2, disk full in the middle",
         ACT_MOVE2,
         "dst/f",
         [](FaultyFileOps& o) { o.failAfter(Op::StageCopy, 1, kMiB, ENOSPC); },
         ENOSPC,
         "Déplacement2",
         {{"dst/f", "old target"}},
         {}},
        {"move2, the source cannot be deleted",
         ACT_MOVE2,
         "dst/f",
         [](FaultyFileOps& o) { o.fail(Op::CheckDeletable, 1, EIO); },
         EIO,
         "Déplacement2",
         {{"dst/f", "old target"}},
         {}},
        {"move2, the copy cannot be flushed",
         ACT_MOVE2,
         "dst/f",
         [](FaultyFileOps& o) { o.fail(Op::FlushStaged, 1, EIO); },
         EIO,
         "Déplacement2",
         {{"dst/f", "old target"}},
         {}},
        {"move2, the copy cannot take the target's name",
         ACT_MOVE2,
         "dst/f",
         [](FaultyFileOps& o) { o.fail(Op::PlaceStaged, 1, EIO); },
         EIO,
         "Déplacement2",
         {{"dst/f", "old target"}},
         {}},
        {"copy, the copy cannot take the target's name",
         ACT_COPY,
         "dst/f",
         [](FaultyFileOps& o) { o.fail(Op::PlaceStaged, 1, EIO); },
         EIO,
         "Copie",
         {{"dst/f", "old target"}},
         {}},
        {"move across devices after all",
         ACT_MOVE,
         "dst/f",
         [](FaultyFileOps& o) { o.fail(Op::RenameFile, 1, EXDEV); },
         platform::kOk,
         "Déplacement",
         {},
         Tree{{"src", "<dir>"}, {"dst", "<dir>"}, {"dst/f", kBig}}},
        {"move across devices onto an existing target",
         ACT_MOVE,
         "dst/f",
         [](FaultyFileOps& o) { o.fail(Op::RenameFile, 1, EXDEV); },
         EEXIST,
         "Déplacement",
         {{"dst/f", "old target"}},
         {}},
        {"move across devices, disk full in the middle",
         ACT_MOVE,
         "dst/f",
         [](FaultyFileOps& o) {
             // EXDEV from the first rename is what sends a plain move down the copying path.
             // Without it the rename would succeed and the fault on the staged copy would never be
             // reached.
             o.fail(Op::RenameFile, 1, EXDEV);
             // One of the 3 MiB has been copied when the disk is full, so a partial copy exists at
             // that moment and has to be gone again when the trees are compared.
             o.failAfter(Op::StageCopy, 1, kMiB, ENOSPC);
         },
         ENOSPC,
         "Déplacement",
         {},
         {}},
        {"move across devices, the source cannot be deleted",
         ACT_MOVE,
         "dst/f",
         [](FaultyFileOps& o) {
             o.fail(Op::RenameFile, 1, EXDEV);
             // The refusal is known before the copy takes the target's name: the tree must come
             // out unchanged, with nothing at "dst/f". Compare DeleteCopiedSource further down,
             // which fails when it is too late for that.
             o.fail(Op::CheckDeletable, 1, EACCES);
         },
         EACCES,
         "Déplacement",
         {},
         {}},
        {"move across devices, the copy cannot take the target's name",
         ACT_MOVE,
         "dst/f",
         [](FaultyFileOps& o) {
             o.fail(Op::RenameFile, 1, EXDEV);
             // Here the copy is complete and only its last step, taking the name, fails. The
             // source must not have been deleted yet, and the finished copy must be cleared away.
             o.fail(Op::PlaceStaged, 1, EROFS);
         },
         EROFS,
         "Déplacement",
         {},
         {}},
        {"del, read error",
         ACT_DEL,
         "",
         [](FaultyFileOps& o) { o.fail(Op::RemoveFile, 1, EIO); },
         EIO,
         "Suppression",
         {},
         {}},
    };
    return cases;
}

// Builds the one line a case must produce. A case without a target names the source only, so a
// failed del reads as the reason, -> Suppression and one quoted path, while the other kinds add
// the target after it.
std::string line(const FaultCase& c, const std::string& src, const std::string& dst) {
    std::string paths = "\"" + src + "\"";
    if (*c.dst) paths += " \"" + dst + "\"";
    if (c.reason == platform::kOk) return "Opération réussie -> " + std::string(c.word) + " " + paths;
    return errorText(c.reason) + " -> " + c.word + " " + paths;
}

TEST(Faults, NothingIsLostAndTheFailureIsOneLineWithTheReason) {
    for (const FaultCase& c : faultCases()) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string src = tree.file("src/f", kBig);
        // The target directory must exist beforehand even where no old target is laid, or the
        // entry would fail for want of it before reaching the planned fault.
        tree.dir("dst");
        for (const auto& [path, content] : c.extraFiles)
            tree.file(path, content);
        const std::string dst = *c.dst ? tree.path(c.dst) : "";
        // Taken once the extra files are in place, so an old target belongs to what must survive.
        const Tree before = treeOf(tree.root(), kEverything);
        FaultyFileOps ops;
        c.faults(ops);
        Plan plan;
        plan.add(2, c.kind, src, dst, static_cast<std::int64_t>(kBig.size()));
        RecordingReport report;
        NoPump pump;

        EXPECT_TRUE(runAll(plan.lists, ops, report, pump));
        const std::vector<std::string> expected = {line(c, src, dst)};
        // Only the side where the line belongs is compared. The sum below covers the other one: a
        // stray second line, say a success written beside the failure, would make it 2.
        EXPECT_EQ(c.reason == platform::kOk ? report.ok : report.bad, expected);
        EXPECT_EQ(report.ok.size() + report.bad.size(), 1u);
        // Hidden temporary files would show.
        if (c.after)
            EXPECT_EQ(treeOf(tree.root(), kContentsOnly), *c.after);
        else
            EXPECT_EQ(treeOf(tree.root(), kEverything), before);
    }
}

TEST(Faults, DirectoryOperationsFailWithTheirReason) {
    TempTree tree;
    tree.dir("gone-later");
    FaultyFileOps ops;
    // Both faults are set for the first call of their operation. The plan has one mkdir in list 1
    // and one rmdir in list 3, so the second line also proves that the run went on past the first
    // failure.
    ops.fail(Op::CreateDir, 1, ENOSPC).fail(Op::RemoveDir, 1, EBUSY);
    Plan plan;
    plan.mkdir(tree.path("new")).rmdir(tree.path("gone-later"));
    RecordingReport report;
    NoPump pump;

    EXPECT_TRUE(runAll(plan.lists, ops, report, pump));
    EXPECT_EQ(report.bad, (std::vector<std::string>{
                              errorText(ENOSPC) + " -> Création \"" + tree.path("new") + "\"",
                              errorText(EBUSY) + " -> Suppression \"" + tree.path("gone-later") + "\"",
                          }));
    // Neither operation took place: "new" is absent and "gone-later" is still there.
    EXPECT_EQ(listNames(tree.root()), std::vector<std::string>{"gone-later"});
}

// The copy is in place when the source refuses to go: both stay, and the line says so.
TEST(Faults, ASourceThatCannotGoAfterItsCopyLeavesTheFileInBothPlaces) {
    for (const std::int32_t kind : {ACT_MOVE2, ACT_MOVE}) {
        SCOPED_TRACE(kind);
        TempTree tree;
        const std::string src = tree.file("src/f", kBig);
        const std::string dst = tree.path("dst/f");
        tree.dir("dst");
        FaultyFileOps ops;
        // A plain rename has no separate step that deletes the source, so the move has to be
        // forced across devices before the next fault can strike. Move2 gets there without it.
        if (kind == ACT_MOVE) ops.fail(Op::RenameFile, 1, EXDEV);
        ops.fail(Op::DeleteCopiedSource, 1, EIO);
        Plan plan;
        plan.add(2, kind, src, dst);
        RecordingReport report;
        NoPump pump;

        EXPECT_TRUE(runAll(plan.lists, ops, report, pump));
        const std::string word = kind == ACT_MOVE ? "Déplacement" : "Déplacement2";
        EXPECT_EQ(report.bad,
                  std::vector<std::string>{errorText(EIO) +
                                           ", le fichier est maintenant à la source et à la cible -> " +
                                           word + " \"" + src + "\" \"" + dst + "\""});
        // The copy is not taken back at this point. Two whole files are the accepted outcome, and
        // the line replaces the bare reason with one that says where they are.
        EXPECT_EQ(treeOf(tree.root(), kContentsOnly),
                  (Tree{{"src", "<dir>"}, {"src/f", kBig}, {"dst", "<dir>"}, {"dst/f", kBig}}));
    }
}

// A writer appends to the source while it is being copied: the copy is dropped, whatever the kind, and the
// line says why. The target keeps what it had.
TEST(Faults, ASourceWrittenDuringItsCopyIsNeverReportedAsCopied) {
    const struct {
        std::int32_t kind;
        const char* word;
        bool acrossDevices;
    } kinds[] = {
        {ACT_COPY, "Copie", false}, {ACT_MOVE2, "Déplacement2", false}, {ACT_MOVE, "Déplacement", true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.word);
        TempTree tree;
        const std::string src = tree.file("src/f", kBig);
        // A plain move refuses an existing target with EEXIST, which would hide the reason under
        // test, so only the other two kinds start with an old target.
        const std::string dst = k.kind == ACT_MOVE ? tree.path("dst/f") : tree.file("dst/f", "old target");
        tree.dir("dst");
        FaultyFileOps ops;
        if (k.acrossDevices) ops.fail(Op::RenameFile, 1, EXDEV);
        // The hook runs once 1 MiB of the first staged copy is through. The stream is a temporary
        // that closes at the end of the statement, so the appended bytes are in the file before
        // the copying continues.
        ops.during(Op::StageCopy, 1, kMiB, [&] { std::ofstream(src, std::ios::app) << "appended"; });
        Plan plan;
        plan.add(2, k.kind, src, dst, static_cast<std::int64_t>(kBig.size()));
        RecordingReport report;
        NoPump pump;

        EXPECT_TRUE(runAll(plan.lists, ops, report, pump));
        EXPECT_EQ(report.bad,
                  std::vector<std::string>{"La source a changé pendant la copie -> " + std::string(k.word) +
                                           " \"" + src + "\" \"" + dst + "\""});
        // The writer's bytes stay in the source, even for the two moves, which must not delete a
        // file whose latest content was not copied.
        Tree expected{{"src", "<dir>"}, {"src/f", kBig + "appended"}, {"dst", "<dir>"}};
        if (k.kind != ACT_MOVE) expected["dst/f"] = "old target";
        EXPECT_EQ(treeOf(tree.root(), kContentsOnly), expected);
    }
}

// A hidden copy that can neither take its place nor be removed (its directory lost its write access in the
// middle of the copy) is named in the line, so the user can find it.
TEST(Faults, AHiddenCopyLeftBehindIsNamedInTheLine) {
    // Each return value names the check that failed, and 0 means all passed. The checks are plain
    // returns because the parent sees only this number.
    const int result = fopa::test::runUnprivileged([] {
        // The copy needs a name in the directory from the start; a file without one would simply
        // disappear and leave nothing to report. The setting is made in the child, so it does not
        // reach the other tests.
        platform::posix::useNamedTemporariesOnly(true);
        TempTree tree;
        const std::string src = tree.file("src/f", kBig);
        const std::string dst = tree.path("dst/f");
        const std::string locked = tree.dir("dst");
        FaultyFileOps ops;
        // Removing write access stops both the renaming and the removal of an entry in the
        // directory, yet a file already open can still be written. The copy therefore completes
        // and is then stuck under its temporary name.
        ops.during(Op::StageCopy, 1, kMiB, [&] { chmod(locked.c_str(), 0555); });
        Plan plan;
        plan.copy(src, dst);
        RecordingReport report;
        NoPump pump;
        if (!runAll(plan.lists, ops, report, pump)) return 1;
        if (report.bad.size() != 1) return 2;
        const std::vector<std::string> left = listNames(locked);
        // A single entry with a temporary name also rules out "f" itself, so the target was not
        // created. The name found here goes into the expected line, as it cannot be known
        // beforehand.
        if (left.size() != 1 || !platform::isOurTemporaryName(left.front())) return 3;
        const std::string expected = errorText(EACCES) + ", fichier temporaire laissé \"" + locked + "/" +
                                     left.front() + "\" -> Copie \"" + src + "\" \"" + dst + "\"";
        if (report.bad.front() != expected) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// Access rights bind only an unprivileged user: the child runs the plan and reports each failed check as
// its exit code.
TEST(Faults, ATargetDirectoryWithoutWriteAccessRefusesEveryKindOfWrite) {
    const int result = fopa::test::runUnprivileged([] {
        TempTree tree;
        const std::string src = tree.file("src/f", "content");
        const std::string old = tree.file("locked/old", "old");
        // Locked only after "locked/old" was laid, because creating that file needs the write
        // access taken away here.
        if (chmod(tree.path("locked").c_str(), 0555) != 0) return 1;
        const Tree before = treeOf(tree.root(), kEverything);
        Plan plan;
        // Copying onto "old" matters most: the file itself may be written, only its directory may
        // not. It must fail like the others, since a copy is staged beside its target and then
        // takes its name, which needs write access to the directory.
        plan.copy(src, tree.path("locked/copy")).copy(src, old).move2(src, tree.path("locked/moved2"));
        plan.move(src, tree.path("locked/moved"));
        RecordingReport report;
        NoPump pump;
        if (!runAll(plan.lists, platform::systemFileOps(), report, pump)) return 2;
        if (!report.ok.empty() || report.bad.size() != 4) return 3;
        // Only the start of each line is compared, as the word and the paths differ between the
        // four entries.
        for (const std::string& bad : report.bad)
            if (bad.rfind(errorText(EACCES) + " -> ", 0) != 0) return 4;
        if (treeOf(tree.root(), kEverything) != before) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(Faults, AMovePlannedOnOneDeviceThatMeetsAnotherIsDoneByCopying) {
    struct stat shm {
    }, tmp{};
    TempTree tree;
    // The test needs a real second device, so it is skipped where /dev/shm is missing or shares
    // the device of the temporary tree. There a rename would simply succeed and prove nothing.
    if (stat("/dev/shm", &shm) != 0 || stat(tree.root().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    TempTree other("/dev/shm");
    const std::string src = tree.file("f", kBig);
    const std::string dst = other.path("f");
    Plan plan;
    plan.move(src, dst);
    RecordingReport report;
    NoPump pump;

    // No fault is set here: the real rename meets the device border by itself, which confirms that
    // the injected EXDEV of the cases above matches what the system does.
    EXPECT_TRUE(runAll(plan.lists, platform::systemFileOps(), report, pump));
    EXPECT_EQ(report.ok,
              std::vector<std::string>{"Opération réussie -> Déplacement \"" + src + "\" \"" + dst + "\""});
    EXPECT_EQ(listNames(tree.root()), std::vector<std::string>{});
    // Exactly one file in the target tree means the copy took its final name and no temporary file
    // stayed beside it.
    EXPECT_EQ(treeOf(other.root(), kContentsOnly), (Tree{{"f", kBig}}));
}

}  // namespace
