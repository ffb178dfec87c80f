// Execution of the action lists on real trees: the caption, success and failure texts of every kind, go on
// and stop across the lists, the result bar, and no clash within a run.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/TabAction.h"
#include "platform/Platform.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/support/FaultyFileOps.h"

namespace {

using namespace fopa;
using fopa::test::CountingPump;
using fopa::test::exists;
using fopa::test::kContentsOnly;
using fopa::test::kEverything;
using fopa::test::patterned;
using fopa::test::Plan;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::TempTree;
using fopa::test::Tree;
using fopa::test::treeOf;
using platform::errorText;
using platform::OsError;

// Stands for a directory both in fixtures and in the expected trees. It has to be the same text
// that treeOf reports for a directory, because the After trees are compared with treeOf's result
// entry by entry.
constexpr const char* kDir = "<dir>";

// A file (or, with content kDir, a directory) put in the tree before the run.
struct Fixture {
    std::string path;
    std::string content;
    // With 0 as the mark for "leave the mode alone", a fixture cannot ask for mode 0000. A case
    // that needs a read-only file gives 0444.
    mode_t mode = 0;  // chmod when not 0
};

// Fixtures are laid in the order given, so a directory or file can rely on those before it. The
// chmod comes after the content is written, since a file that was read-only from the start could
// not be filled by an ordinary user.
void lay(TempTree& tree, const std::vector<Fixture>& fixtures) {
    for (const Fixture& f : fixtures) {
        const std::string path = f.content == kDir ? tree.dir(f.path) : tree.file(f.path, f.content);
        if (f.mode) chmod(path.c_str(), f.mode);
    }
}

// {S} and {D} stand for the full source and target paths.
std::string expand(std::string text, const std::string& src, const std::string& dst) {
    // Each token is replaced wherever it occurs, {S} before {D}. With the source "/r/a" and the
    // target "/r/b", Copie "{S}" "{D}" becomes Copie "/r/a" "/r/b". The search starts again from
    // the front after each replacement, so a path must not contain its own token. A text without
    // {D} is left as it is, which lets the one-path kinds pass an empty target.
    for (const auto& [token, value] :
         {std::pair{std::string("{S}"), src}, std::pair{std::string("{D}"), dst}})
        for (std::size_t at; (at = text.find(token)) != std::string::npos;)
            text.replace(at, token.size(), value);
    return text;
}

// List 1 takes the directory creations, list 3 the directory removals, and list 2 the file kinds.
// The tests run them in that order, so a directory exists before files go into it and is emptied
// before it is removed.
int listOf(std::int32_t kind) {
    return kind == ACT_MKDIR ? 1 : kind == ACT_RMDIR ? 3 : 2;
}

// ---- One entry of each kind: its caption, its one line, and what it leaves ----

struct TextCase {
    // Both src and dst are relative to the temporary tree, and an empty dst means the kind has no
    // target. A null line marks the one case that is refused with its own read-only text instead
    // of a system reason. The table compares contents only, so After names no modes.
    const char* name;
    std::int32_t kind;
    std::vector<Fixture> before;
    const char* src;
    const char* dst;
    const char* caption;
    OsError reason;    // kOk: the line is a success line; otherwise the system's text opens the failure line
    const char* line;  // after the reason, if any
    Tree after;
};

// Some outcomes are easy to mix up here. Copy and move2 replace an existing target, while move
// refuses it with EEXIST. All three refuse a target that is the source itself. Deleting a
// read-only file gives EACCES although POSIX unlink looks only at the rights of the directory, so
// that refusal has to come from a check made before the unlink. Empty braces at the end of a case
// mean an empty tree afterwards.
const TextCase kTextCases[] = {
    {"mkdir",
     ACT_MKDIR,
     {},
     "new",
     "",
     "Création du répertoire \"{S}\"",
     0,
     "Opération réussie -> Création \"{S}\"",
     {{"new", kDir}}},
    {"mkdir of an existing directory",
     ACT_MKDIR,
     {{"old", kDir}},
     "old",
     "",
     "Création du répertoire \"{S}\"",
     EEXIST,
     " -> Création \"{S}\"",
     {{"old", kDir}}},
    {"mkdir without its parent",
     ACT_MKDIR,
     {},
     "missing/child",
     "",
     "Création du répertoire \"{S}\"",
     ENOENT,
     " -> Création \"{S}\"",
     {}},
    {"rmdir",
     ACT_RMDIR,
     {{"empty", kDir}},
     "empty",
     "",
     "Suppression du répertoire \"{S}\"",
     0,
     "Opération réussie -> Suppression \"{S}\"",
     {}},
    {"rmdir of a directory with a file",
     ACT_RMDIR,
     {{"full/f", "f"}},
     "full",
     "",
     "Suppression du répertoire \"{S}\"",
     ENOTEMPTY,
     " -> Suppression \"{S}\"",
     {{"full", kDir}, {"full/f", "f"}}},
    {"copy",
     ACT_COPY,
     {{"a", "A"}},
     "a",
     "b",
     R"(Copie du fichier "{S}" vers "{D}")",
     0,
     "Opération réussie -> Copie \"{S}\" \"{D}\"",
     {{"a", "A"}, {"b", "A"}}},
    {"copy over an existing target",
     ACT_COPY,
     {{"a", "A"}, {"b", "old b, longer"}},
     "a",
     "b",
     R"(Copie du fichier "{S}" vers "{D}")",
     0,
     "Opération réussie -> Copie \"{S}\" \"{D}\"",
     {{"a", "A"}, {"b", "A"}}},
    {"copy of a source that vanished after the search",
     ACT_COPY,
     {},
     "gone",
     "b",
     R"(Copie du fichier "{S}" vers "{D}")",
     ENOENT,
     R"( -> Copie "{S}" "{D}")",
     {}},
    {"copy onto itself",
     ACT_COPY,
     {{"a", "A"}},
     "a",
     "a",
     R"(Copie du fichier "{S}" vers "{D}")",
     platform::kErrSameFile,
     R"( -> Copie "{S}" "{D}")",
     {{"a", "A"}}},
    {"del",
     ACT_DEL,
     {{"a", "A"}},
     "a",
     "",
     "Suppression du fichier \"{S}\"",
     0,
     "Opération réussie -> Suppression \"{S}\"",
     {}},
    {"del of a read-only file",
     ACT_DEL,
     {{"ro", "R", 0444}},
     "ro",
     "",
     "Suppression du fichier \"{S}\"",
     EACCES,
     " -> Suppression \"{S}\"",
     {{"ro", "R"}}},
    {"move",
     ACT_MOVE,
     {{"a", "A"}, {"d", kDir}},
     "a",
     "d/a",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     0,
     "Opération réussie -> Déplacement \"{S}\" \"{D}\"",
     {{"d", kDir}, {"d/a", "A"}}},
    {"move onto an existing target",
     ACT_MOVE,
     {{"a", "A"}, {"b", "B"}},
     "a",
     "b",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     EEXIST,
     " -> Déplacement \"{S}\" \"{D}\"",
     {{"a", "A"}, {"b", "B"}}},
    {"move onto itself",
     ACT_MOVE,
     {{"a", "A"}},
     "a",
     "a",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     platform::kErrSameFile,
     " -> Déplacement \"{S}\" \"{D}\"",
     {{"a", "A"}}},
    {"move2",
     ACT_MOVE2,
     {{"a", "A"}, {"d/b", "old"}},
     "a",
     "d/b",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     0,
     "Opération réussie -> Déplacement2 \"{S}\" \"{D}\"",
     {{"d", kDir}, {"d/b", "A"}}},
    {"move2 of a read-only source",
     ACT_MOVE2,
     {{"ro", "R", 0444}},
     "ro",
     "b",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     0,
     nullptr,  // the read-only line below
     {{"ro", "R"}}},
    {"move2 of a source that vanished after the search",
     ACT_MOVE2,
     {},
     "gone",
     "b",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     ENOENT,
     " -> Déplacement2 \"{S}\" \"{D}\"",
     {}},
    {"move2 onto itself",
     ACT_MOVE2,
     {{"a", "A"}},
     "a",
     "a",
     "Déplacement du fichier \"{S}\" vers \"{D}\"",
     platform::kErrSameFile,
     " -> Déplacement2 \"{S}\" \"{D}\"",
     {{"a", "A"}}},
};

// Each case gets its own tree, plan and report, so nothing carries over from one to the next. The
// three text comparisons are on whole vectors: a second caption or a second line would fail the
// case just as a wrong text would.
TEST(Execution, EachKindShowsItsCaptionAndWritesOneExactLine) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        lay(tree, c.before);
        const std::string src = tree.path(c.src);
        // The empty target must stay empty. Passing it through tree.path would hand the entry a
        // path inside the tree, and a mkdir or del case would no longer be planned without a
        // target.
        const std::string dst = *c.dst ? tree.path(c.dst) : "";
        Plan plan;
        plan.add(listOf(c.kind), c.kind, src, dst);
        RecordingReport report;
        NoPump pump;

        // True is expected for the failing cases as well. No answer is scripted here, and the run
        // goes on after the failure, so the result tells nothing about success; the ok and bad
        // lines do.
        EXPECT_TRUE(runAll(plan.lists, platform::systemFileOps(), report, pump));
        EXPECT_EQ(report.captions, std::vector<std::string>{expand(c.caption, src, dst)});
        // This test has to come before the one on the reason. The read-only case carries reason 0,
        // like a success, yet its line belongs among the bad ones and its source must still be in
        // the tree.
        if (!c.line) {
            EXPECT_EQ(report.bad, std::vector<std::string>{expand(
                                      "Fichier en lecture seule -> Déplacement \"{S}\" \"{D}\"", src, dst)});
            EXPECT_TRUE(report.ok.empty());
        } else if (c.reason == 0) {
            EXPECT_EQ(report.ok, std::vector<std::string>{expand(c.line, src, dst)});
            EXPECT_TRUE(report.bad.empty());
        } else {
            // For the missing source of a copy this gives the text of ENOENT followed by -> Copie
            // and the two quoted paths. The reason and the arrow are joined without anything else,
            // as the stored line begins with its own blank.
            EXPECT_EQ(report.bad, std::vector<std::string>{errorText(c.reason) + expand(c.line, src, dst)});
            EXPECT_TRUE(report.ok.empty());
        }
        EXPECT_EQ(treeOf(tree.root(), kContentsOnly), c.after);
    }
}

// The table builds its failure lines with errorText itself, so a wrong or untranslated message
// would appear on both sides and still match. These two literal texts tie the reasons to fixed
// French wording.
TEST(Execution, TheSystemsReasonIsItsPlainText) {
    // What the lines are made of: the system's French message without its trailing period or blanks.
    EXPECT_EQ(errorText(ENOENT), "Aucun fichier ou dossier de ce type");
    EXPECT_EQ(errorText(EACCES), "Permission non accordée");
}

TEST(Execution, TheFailurePromptFramesTheLineWithTheQuestion) {
    // The failure line is inserted unchanged between the heading and the question, which is why
    // any text will do as a sample. Lines are parted by CR LF, and there is none after the last
    // one.
    EXPECT_EQ(askContinueMessage("Permission denied -> Suppression \"/r/a\""),
              "Une erreur est survenue :\r\n"
              "Permission denied -> Suppression \"/r/a\"\r\n"
              "\r\n"
              "\tVoulez-vous continuer ?\r\n"
              "\t- Oui : vous continuez jusqu'à la prochaine erreur.\r\n"
              "\t- Non : vous arrêtez tout ici.\r\n"
              "\t- Oui Pour Tout : vous continuez en passant toutes les erreurs.");
}

// ---- Go on and stop ----

struct Scenario {
    // A fresh Scenario is one tree with the plan, report and pump used on it. Calling all() twice
    // reuses the same lists and report, so lines add up over the runs and the second run meets
    // what the first one left on disk.
    TempTree tree;
    Plan plan;
    RecordingReport report;
    CountingPump pump;

    // Tests that depend on which entry runs first, or on what a later entry has not yet done, set
    // this to 1. The others have to hold for any number of workers.
    unsigned workers = defaultExecutionWorkers();

    bool all() { return runAll(plan.lists, platform::systemFileOps(), report, pump, workers); }
};

TEST(Execution, EmptyListsGoOnAndWriteNothing) {
    Scenario run;
    EXPECT_TRUE(run.all());
    EXPECT_TRUE(run.report.captions.empty());
    EXPECT_TRUE(run.report.ok.empty());
    EXPECT_TRUE(run.report.bad.empty());
    // The maximum is set even with nothing to do, so list 2 was entered. A list 2 that never
    // starts leaves the recorded maximum at -1.
    EXPECT_EQ(run.report.maximum, 1);  // copyTotalKB 0, plus 1
    EXPECT_TRUE(run.report.positions.empty());
    EXPECT_EQ(run.pump.count, 0);
}

TEST(Execution, KindsThatDoNotBelongToAListArePassedOver) {
    Scenario run;
    const auto p = [&](const char* name) { return run.tree.path(name); };
    run.tree.file("a", "A");
    run.tree.dir("empty");
    // Had any foreign kind been carried out, the final tree would show it: a copy or directory
    // under one of the by-list names, or "a" missing after the two deletions. Each list also holds
    // one entry of its own, which proves that passing over a foreign one does not end the list.
    run.plan.add(1, ACT_COPY, p("a"), p("copied-by-list-1"))
        .add(1, ACT_MKDIR, p("made"))
        .add(1, ACT_DEL, p("a"))
        .add(2, ACT_MKDIR, p("made-by-list-2"))
        .add(2, ACT_COPY, p("a"), p("b"))
        .add(2, ACT_RMDIR, p("empty"))  // put in front, and last: a prepended head keeps no tail
        .add(3, ACT_MKDIR, p("made-by-list-3"))
        .add(3, ACT_DEL, p("a"))
        .add(3, ACT_RMDIR, p("empty"));

    EXPECT_TRUE(run.all());
    EXPECT_EQ(run.report.captions, (std::vector<std::string>{
                                       "Création du répertoire \"" + p("made") + "\"",
                                       "Copie du fichier \"" + p("a") + "\" vers \"" + p("b") + "\"",
                                       "Suppression du répertoire \"" + p("empty") + "\"",
                                   }));
    EXPECT_EQ(run.report.ok.size(), 3u);
    EXPECT_TRUE(run.report.bad.empty());
    EXPECT_EQ(treeOf(run.tree.root(), kContentsOnly), (Tree{{"a", "A"}, {"b", "A"}, {"made", kDir}}));
    // One pump after each entry, matching or not, one more after each caption of lists 2 and 3.
    EXPECT_EQ(run.pump.count, 9 + 2 + static_cast<int>(run.report.positions.size()) - 1);
}

// A plan whose every list has a failure first and a success after it.
void planFailuresFirst(Scenario& run) {
    const auto p = [&](const char* name) { return run.tree.path(name); };
    run.tree.dir("exists");
    run.tree.file("a", "A");
    run.tree.dir("empty");
    // Carried out in full, this gives three failures and three successes: "exists" is already
    // there, "missing" and "missing-dir" are not, while "new", the copy to "b" and the removal of
    // "empty" work. A test can so tell a list that stopped at its failure from one that went on.
    run.plan.mkdir(p("exists")).mkdir(p("new"));
    run.plan.del(p("missing")).copy(p("a"), p("b"));
    run.plan.rmdir(p("empty")).rmdir(p("missing-dir"));  // removals run from the last added
}

TEST(Execution, NoAtTheFirstFailureOfList1LeavesLists2And3Unexecuted) {
    Scenario run;
    planFailuresFirst(run);
    // Taken after planning, since planFailuresFirst lays files of its own. Comparing with it later
    // shows that the refused mkdir and everything after it left no trace.
    const Tree before = treeOf(run.tree.root(), kEverything);
    run.report.answers = {Answer::No};

    EXPECT_FALSE(run.all());
    EXPECT_EQ(run.report.bad, std::vector<std::string>{errorText(EEXIST) + " -> Création \"" +
                                                       run.tree.path("exists") + "\""});
    EXPECT_TRUE(run.report.ok.empty());
    // The second mkdir would have shown its own caption, so a single one proves that the stop
    // takes effect inside list 1 and not only between the lists.
    EXPECT_EQ(run.report.captions.size(), 1u);
    EXPECT_EQ(run.report.maximum, -1);  // list 2 never started
    EXPECT_EQ(treeOf(run.tree.root(), kEverything), before);
}

// One entry after the other, a No leaves every later entry unattempted (side by side, the entries already
// under way finish first: see TabActionParallelTest).
TEST(Execution, NoInList2EndsItAndSkipsList3) {
    Scenario run;
    run.workers = 1;
    planFailuresFirst(run);
    // Yes answers the failed mkdir in list 1, so "new" is still created. No answers the failed
    // deletion in list 2, so the copy to "b" is never tried and "empty" survives because list 3 is
    // skipped.
    run.report.answers = {Answer::Yes, Answer::No};

    EXPECT_FALSE(run.all());
    EXPECT_EQ(run.report.prompts, 2);
    EXPECT_EQ(run.report.ok,
              std::vector<std::string>{"Opération réussie -> Création \"" + run.tree.path("new") + "\""});
    EXPECT_FALSE(exists(run.tree.path("b")));
    EXPECT_TRUE(exists(run.tree.path("empty")));
}

TEST(Execution, YesGoesOnWithTheNextEntryAndTheNextLists) {
    Scenario run;
    planFailuresFirst(run);
    run.report.answers = {Answer::Yes, Answer::Yes, Answer::Yes};

    EXPECT_TRUE(run.all());
    EXPECT_EQ(run.report.prompts, 3);
    EXPECT_EQ(run.report.bad.size(), 3u);
    EXPECT_EQ(run.report.ok.size(), 3u);
    EXPECT_EQ(treeOf(run.tree.root(), kContentsOnly),
              (Tree{{"a", "A"}, {"b", "A"}, {"exists", kDir}, {"new", kDir}}));
}

TEST(Execution, YesToAllStopsAskingForThisRunAndTheNext) {
    Scenario run;
    planFailuresFirst(run);
    // The two No answers are traps. If the run asked again after YesToAll, the next No would stop
    // it and all() would return false.
    run.report.answers = {Answer::YesToAll, Answer::No, Answer::No};

    EXPECT_TRUE(run.all());
    EXPECT_EQ(run.report.prompts, 1);
    EXPECT_EQ(run.report.bad.size(), 3u);
    EXPECT_FALSE(run.report.stopRun);

    EXPECT_TRUE(run.all());  // a later run: its failures are logged without a prompt
    EXPECT_EQ(run.report.prompts, 1);
    // The second run finds "new" already made and "empty" already gone, so it has more failures
    // than the first. Only the copy to "b" works again, as it may replace its target.
    EXPECT_GT(run.report.bad.size(), 3u);
}

// Each list is called directly, so a No in one does not keep the next from being tried, as it
// would under runAll. The failure stands first in every list, hence three bad lines and no success
// at all.
TEST(Execution, SingleListsReturnTheirGoOn) {
    Scenario run;
    planFailuresFirst(run);
    run.report.answers = {Answer::No, Answer::No, Answer::No};
    platform::FileOps& ops = platform::systemFileOps();
    EXPECT_FALSE(runActList1(run.plan.lists, ops, run.report, run.pump));
    EXPECT_FALSE(runActList2(run.plan.lists, ops, run.report, run.pump, 1));  // one after the other
    EXPECT_FALSE(runActList3(run.plan.lists, ops, run.report, run.pump));
    EXPECT_EQ(run.report.bad.size(), 3u);
    EXPECT_TRUE(run.report.ok.empty());
}

// ---- The result bar ----
// Followed one entry after the other, where each caption stands while its entry runs; side by side the
// bar ends where it would (see TabActionParallelTest).

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The positions set while the caption of entry `index` stood.
std::vector<std::int64_t> during(const RecordingReport& report, std::size_t index) {
    // A position is stored with the index of the caption standing when it was set, counted from 0.
    // That ties it to an entry only while entries run one after the other.
    std::vector<std::int64_t> out;
    for (const auto& [caption, position] : report.positions)
        if (caption == index) out.push_back(position);
    return out;
}

TEST(ResultBar, RunsFromTheCopyBaseUpByEachFileAndEndsAtCopyTotalKB) {
    Scenario run;
    run.workers = 1;
    // Sizes count in whole KB, each file rounded down by itself: 5000 / 1024 is 4, 3 MiB is 3072
    // and 1023 bytes give 0. The total is 3076, and the maximum is one more.
    run.plan
        .copy(run.tree.file("a", patterned(5000)), run.tree.path("a2"))      // 4 KB
        .copy(run.tree.file("b", patterned(3 * kMiB)), run.tree.path("b2"))  // 3072 KB
        .copy(run.tree.file("c", patterned(1023)), run.tree.path("c2"));     // 0 KB
    ASSERT_EQ(run.plan.lists.copyTotalKB, 3076);

    EXPECT_TRUE(run.all());
    EXPECT_EQ(run.report.maximum, 3077);
    EXPECT_EQ(during(run.report, 0), (std::vector<std::int64_t>{0, 4}));
    // How many steps a large copy reports depends on its chunks, so only both ends and the rising
    // order are checked. The start at 4 is the base left by the first file.
    const std::vector<std::int64_t> big = during(run.report, 1);
    EXPECT_EQ(big.front(), 4);
    EXPECT_EQ(big.back(), 4 + 3072);
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
    EXPECT_EQ(during(run.report, 2), (std::vector<std::int64_t>{3076, 3076}));  // under 1024 bytes: no move
}

TEST(ResultBar, AFailedCopyMovesTheBaseToWhereTheBarStopped) {
    Scenario run;
    fopa::test::FaultyFileOps ops;
    // The first staged copy fails once 2 MiB of its 3 MiB are through, so the bar stands at 2048
    // KB or somewhat beyond, but short of 3072. The second file then starts at that very position
    // and not at the full size of the first.
    ops.failAfter(fopa::test::FaultyFileOps::Op::StageCopy, 1, 2 * kMiB, ENOSPC);
    run.plan.copy(run.tree.file("big", patterned(3 * kMiB)), run.tree.path("big2"))
        .copy(run.tree.file("small", patterned(5000)), run.tree.path("small2"));

    EXPECT_TRUE(runActList2(run.plan.lists, ops, run.report, run.pump));
    ASSERT_EQ(run.report.bad.size(), 1u);
    const std::int64_t stopped = during(run.report, 0).back();
    EXPECT_GE(stopped, 2048);
    EXPECT_LT(stopped, 3072);
    EXPECT_EQ(during(run.report, 1), (std::vector<std::int64_t>{stopped, stopped + 4}));
}

TEST(ResultBar, AMoveByCopyingMovesTheBarButNotTheBase) {
    Scenario run;
    run.workers = 1;
    run.tree.dir("d");
    run.plan.copy(run.tree.file("a", patterned(5000)), run.tree.path("a2"))
        .move2(run.tree.file("m", patterned(3 * kMiB)), run.tree.path("d/m"))
        .copy(run.tree.file("c", patterned(5000)), run.tree.path("c2"));

    EXPECT_TRUE(run.all());
    EXPECT_EQ(run.report.maximum, 4 + 4 + 1);  // moves are not part of copyTotalKB
    EXPECT_EQ(during(run.report, 1).front(), 4);
    // The move climbs from 4 to 3076, far above the maximum of 9, because its size was never
    // counted. The next copy puts the bar back to 4 and ends at 8, which it could not do if the
    // move had shifted the base.
    EXPECT_EQ(during(run.report, 1).back(), 4 + 3072);
    EXPECT_EQ(during(run.report, 2), (std::vector<std::int64_t>{4, 8}));
}

TEST(ResultBar, EachRunOfList2StartsFromZero) {
    Scenario run;
    run.plan.copy(run.tree.file("a", patterned(5000)), run.tree.path("a2"));
    for (int pass = 0; pass < 2; ++pass) {
        // Both records are emptied together, since positions refer to captions by index. With the
        // old caption kept, the first entry of the second pass would no longer be found under 0.
        // The ok lines stay and add up.
        run.report.positions.clear();
        run.report.captions.clear();
        EXPECT_TRUE(runActList2(run.plan.lists, platform::systemFileOps(), run.report, run.pump, 1));
        EXPECT_EQ(during(run.report, 0), (std::vector<std::int64_t>{0, 4}));
    }
    EXPECT_EQ(run.report.ok.size(), 2u);  // the lines of both runs
}

// ---- No clash within a run ----

TEST(Execution, ATargetWrittenInThisRunIsNotWrittenAgainFromAnotherSource) {
    Scenario run;
    const auto p = [&](const char* name) { return run.tree.path(name); };
    run.tree.file("a", "A");
    run.tree.file("b", "B");
    run.tree.file("c", "C");
    run.tree.file("d", "D");
    run.tree.file("t/target", "existed before the run");
    // Through this link "alias/target" and "t/target" are two spellings of one file. Comparing the
    // paths as text would miss that clash.
    ASSERT_EQ(symlink("t", p("alias").c_str()), 0);
    run.plan
        .copy(p("a"), p("t/target"))      // a target that existed before: replaced as usual
        .copy(p("b"), p("alias/target"))  // the same file under another name
        .move2(p("c"), p("t/target"))
        .move(p("d"), p("t/target"))
        .copy(p("a"), p("t/target"));  // the same source again is no clash

    EXPECT_TRUE(run.all());
    const std::string clash = errorText(platform::kErrTargetWritten);
    // The plain move is refused with the clash reason too, not with the EEXIST it would get for a
    // target that merely exists, so the clash is looked for first. The lines are expected in the
    // order of the list.
    EXPECT_EQ(run.report.bad, (std::vector<std::string>{
                                  clash + " -> Copie \"" + p("b") + "\" \"" + p("alias/target") + "\"",
                                  clash + " -> Déplacement2 \"" + p("c") + "\" \"" + p("t/target") + "\"",
                                  clash + " -> Déplacement \"" + p("d") + "\" \"" + p("t/target") + "\"",
                              }));
    EXPECT_EQ(run.report.ok.size(), 2u);
    EXPECT_EQ(readFile(p("t/target")), "A");
    // A refused move must leave its source alone, or the content of "c" or "d" would exist nowhere
    // any more.
    for (const char* kept : {"b", "c", "d"})
        EXPECT_TRUE(exists(p(kept))) << kept;

    // The next run starts afresh: the target existed before it.
    Plan again;
    again.copy(p("b"), p("t/target"));
    RecordingReport report;
    EXPECT_TRUE(runAll(again.lists, platform::systemFileOps(), report, run.pump));
    EXPECT_EQ(readFile(p("t/target")), "B");
}

}  // namespace
