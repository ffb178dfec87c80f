// Command scripts in both formats and the result logs: their exact bytes, the paths each format can or
// cannot hold, and files that are replaced whole or left as they were.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Scripts.h"
#include "platform/Platform.h"
#include "tests/engine/TabActionSupport.h"

namespace {

using namespace fopa;
using fopa::test::exists;
using fopa::test::kContentsOnly;
using fopa::test::Plan;
using fopa::test::readFile;
using fopa::test::TempTree;
using fopa::test::Tree;
using fopa::test::treeOf;

using Format = ScriptFormat;

// The action lines of an sh script: what follows its header and functions, before its last line.
std::string shellActions(const std::string& script) {
    // The exit line opens with a newline because a blank line parts it from the last action, so
    // what is returned keeps the newline that ends that action.
    const std::string exitLine = "\nexit \"$fopa_failed\"\n";
    // Searching from the end finds the brace of the last function, whatever functions stand before
    // it. No path used in these tests may hold a line of a lone brace followed by a blank one, or
    // the cut would fall inside an action.
    const std::size_t start = script.rfind("\n}\n\n");
    // rfind with position 0 tests for a prefix. A script of the wrong shape comes back whole
    // behind a message, so that the caller's comparison fails and shows it.
    if (script.rfind("#!/bin/sh\n", 0) != 0 || start == std::string::npos ||
        script.size() < exitLine.size() ||
        script.compare(script.size() - exitLine.size(), exitLine.size(), exitLine) != 0)
        return "not an sh script: " + script;
    // The 4 skips the newline, the brace and the two newlines just found.
    return script.substr(start + 4, script.size() - exitLine.size() - start - 4);
}

// The bytes of a script as the tests compare them: the whole batch script, the action lines of an sh one.
std::string linesOf(const std::string& script, Format format) {
    // An empty list gives an empty file in either format, without sh header or exit line, so an
    // empty script must not reach shellActions, which would reject it.
    return format == Format::Batch || script.empty() ? script : shellActions(script);
}

// With the format left out, the name is that of an sh script.
TEST(Scripts, DefaultNamesFollowTheFormat) {
    EXPECT_EQ(defaultScriptName(1), "actions1.sh");
    EXPECT_EQ(defaultScriptName(3, Format::Shell), "actions3.sh");
    EXPECT_EQ(defaultScriptName(2, Format::Batch), "actions2.bat");
}

// Creations keep the order in which they were planned, parent before child, since neither MKDIR
// nor its sh counterpart is handed more than one path at a time.
TEST(Scripts, ThreeCreationsInBothFormats) {
    Plan plan;
    plan.mkdir("/r/a").mkdir("/r/a/b").mkdir("/r/a/b/c");
    const struct {
        Format format;
        const char* bytes;
    } cases[] = {
        {Format::Shell, "fopa_mkdir '/r/a'\nfopa_mkdir '/r/a/b'\nfopa_mkdir '/r/a/b/c'\n"},
        {Format::Batch, "MKDIR \"/r/a\"\r\nMKDIR \"/r/a/b\"\r\nMKDIR \"/r/a/b/c\"\r\n"},
    };
    for (const auto& c : cases) {
        TempTree tree;
        const std::string file = tree.path(defaultScriptName(1, c.format));
        const ExportResult result = exportScript1(plan.lists, file, c.format);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.message, "Exportation OK dans " + file);
        EXPECT_EQ(linesOf(readFile(file), c.format), c.bytes);
        EXPECT_EQ(treeOf(tree.root()).size(), 1u);  // no temporary file left
    }
}

// Each list has kinds of its own: the copy put in list 1 and the creation put in list 2 must leave
// no line in either format.
TEST(Scripts, EveryKindOfEachListAndOnlyThose) {
    Plan plan;
    plan.add(1, ACT_MKDIR, "/r/d").add(1, ACT_COPY, "/r/x", "/s/x");
    plan.add(2, ACT_COPY, "/r/f", "/s/f")
        .add(2, ACT_DEL, "/s/g")
        .add(2, ACT_MOVE, "/r/h", "/s/h")
        .add(2, ACT_MOVE2, "/r/i", "/t/i")
        .add(2, ACT_MKDIR, "/r/not-a-file");
    // Planned parent first, the removals come out child first: /s/a/b has to go before /s/a can be
    // empty.
    plan.rmdir("/s/a").rmdir("/s/a/b");
    // In batch both kinds of move are guarded by IF NOT EXIST, so an existing target is not
    // overwritten; COPY has no such guard.
    const struct {
        int list;
        Format format;
        const char* bytes;
    } cases[] = {
        {1, Format::Shell, "fopa_mkdir '/r/d'\n"},
        {1, Format::Batch, "MKDIR \"/r/d\"\r\n"},
        {2, Format::Shell,
         "fopa_copy '/r/f' '/s/f'\nfopa_delete '/s/g'\nfopa_move '/r/h' '/s/h'\nfopa_move2 '/r/i' '/t/i'\n"},
        {2, Format::Batch,
         "COPY \"/r/f\" \"/s/f\"\r\nDEL \"/s/g\"\r\nIF NOT EXIST \"/s/h\" MOVE \"/r/h\" \"/s/h\"\r\n"
         "IF NOT EXIST \"/t/i\" MOVE \"/r/i\" \"/t/i\"\r\n"},
        {3, Format::Shell, "fopa_rmdir '/s/a/b'\nfopa_rmdir '/s/a'\n"},
        {3, Format::Batch, "RMDIR \"/s/a/b\"\r\nRMDIR \"/s/a\"\r\n"},
    };
    // The null at index 0 lets the list number serve as the index. The heads are taken after the
    // last add, since these copies would not follow a later change of the lists.
    const act* heads[] = {nullptr, plan.lists.actList1, plan.lists.actList2, plan.lists.actList3};
    for (const auto& c : cases) {
        const Script script = buildScript(c.list, heads[c.list], c.format);
        EXPECT_FALSE(script.unwritablePath);
        EXPECT_EQ(linesOf(script.bytes, c.format), c.bytes) << "script " << c.list;
    }
}

TEST(Scripts, AnExportReplacesALongerFileWithExactlyTheScript) {
    for (const Format format : {Format::Shell, Format::Batch}) {
        TempTree tree;
        // The name has no extension: the format comes from the argument alone. The old content is
        // far longer than the script, so a write over it without truncation would leave #
        // characters at the end and fail the comparison.
        const std::string file = tree.file("actions2", std::string(50000, '#'));
        Plan plan;
        plan.add(2, ACT_DEL, "/s/g");
        ASSERT_TRUE(exportScript2(plan.lists, file, format).ok);
        EXPECT_EQ(linesOf(readFile(file), format),
                  format == Format::Shell ? "fopa_delete '/s/g'\n" : "DEL \"/s/g\"\r\n");

        // The file now holds the script of the first export, which the empty plan must clear.
        Plan empty;
        ASSERT_TRUE(exportScript2(empty.lists, file, format).ok);
        EXPECT_EQ(readFile(file), "");  // an empty list gives an empty script
    }
}

TEST(Scripts, TheBatchFormatDoublesPercentsAndWritesTheOemCodePage) {
    Plan plan;
    plan.mkdir("/r/100% it's \xC3\xA9t\xC3\xA9");  // é in UTF-8
    const Script script = buildScript(1, plan.lists.actList1, Format::Batch);
    EXPECT_FALSE(script.unwritablePath);
    // A percent sign is doubled because a batch file reads a single one as the start of a variable
    // or argument. Each é shrinks from two bytes, C3 A9, to the one byte 82 of CP850; the
    // apostrophe stays as it is.
    EXPECT_EQ(script.bytes, "MKDIR \"/r/100%% it's \x82t\x82\"\r\n");
}

TEST(Scripts, TheBatchFormatRefusesWhatItCannotHoldAndLeavesTheFileAlone) {
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/r/line\nbreak", "contient un saut de ligne"},
        {"/r/carriage\rreturn", "contient un saut de ligne"},
        {"/r/say \"hi\"", "contient un guillemet"},
        {"/r/\xE6\x97\xA5\xE6\x9C\xAC", "contient un caractère absent de la page de code CP850"},
        {"/r/latin1-\xE9", "contient un caractère absent de la page de code CP850"},  // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TempTree tree;
        const std::string kept = tree.file("actions2.bat", "old script\r\n");
        const std::string absent = tree.path("new.bat");
        Plan plan;
        // The path that cannot be held is the target of the second entry, behind an entry that can
        // be written, so the refusal must cover the whole script and not stop after a first good
        // line.
        plan.add(2, ACT_COPY, "/r/fine", "/s/fine").add(2, ACT_MOVE, "/r/m", c.path);
        // One file exists and the other does not: a refusal must neither alter the first nor
        // create the second.
        for (const std::string& file : {kept, absent}) {
            const ExportResult result = exportScript2(plan.lists, file, Format::Batch);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message, "Exportation impossible dans " + file + " : le chemin \"" +
                                          std::string(c.path) + "\" " + c.reason);
        }
        EXPECT_EQ(readFile(kept), "old script\r\n");
        EXPECT_FALSE(exists(absent));
    }
}

TEST(Scripts, TheShellFormatHoldsEveryPathExactly) {
    Plan plan;
    plan.mkdir("/r/it's 100% \xC3\xA9\nnext line").mkdir("/r/-n");
    const Script script = buildScript(1, plan.lists.actList1, Format::Shell);
    EXPECT_FALSE(script.unwritablePath);
    // Inside single quotes sh takes percent, é and even a newline literally. Only the apostrophe
    // needs work: the quote is closed, an escaped apostrophe added and the quote reopened, so it's
    // becomes 'it'\''s'.
    EXPECT_EQ(shellActions(script.bytes),
              "fopa_mkdir '/r/it'\\''s 100% \xC3\xA9\nnext line'\nfopa_mkdir '/r/-n'\n");
}

// Each root is named once; a line gives the numbers of its paths' roots and, when two sources write one
// target, the target's number for the clash check. Numbers that say nothing are left out.
TEST(Scripts, TheShellLinesNameTheirRootsAndTheirClashes) {
    Plan plan;
    // The last two numbers are the lengths of the root prefixes: 3 for /r1 and /r2, 2 for /t. The
    // final copy gives none, so its line carries no numbers.
    plan.add(2, ACT_COPY, "/r1/a", "/r2/a", 0, 3, 3)
        .add(2, ACT_DEL, "/r2/old", "", 0, 3)
        .add(2, ACT_MOVE, "/r1/b", "/r2/a", 0, 3, 3)
        .add(2, ACT_MOVE2, "/r1/c", "/t/c", 0, 3, 2)
        .add(2, ACT_COPY, "/x/d", "/y/d");
    const std::string script = buildScript(2, plan.lists.actList2, Format::Shell).bytes;
    // Roots are numbered as they first appear: /r1, /r2, then /t. They are looked for in the whole
    // script because shellActions drops all that comes before the actions.
    EXPECT_NE(script.find("\nfopa_root1='/r1'\nfopa_root2='/r2'\nfopa_root3='/t'\n"), std::string::npos)
        << script;
    // The first copy and the first move both write /r2/a, so both end with clash number 1 after
    // roots 1 and 2. The target /t/c is written once, so its line stops at roots 1 and 3.
    EXPECT_EQ(shellActions(script),
              "fopa_copy '/r1/a' '/r2/a' 1 2 1\nfopa_delete '/r2/old' 2\n"
              "fopa_move '/r1/b' '/r2/a' 1 2 1\nfopa_move2 '/r1/c' '/t/c' 1 3\n"
              "fopa_copy '/x/d' '/y/d'\n");
}

// The scripts do what execution would: run by /bin/sh on a tree with awkward names.
TEST(Scripts, ShellScriptsRunByShDoWhatThePlanSays) {
    TempTree tree;
    // One name gathers an apostrophe, spaces, a percent sign, a non-ASCII letter, a dash and a
    // newline, each of which would break a badly quoted command.
    const std::string odd = "it's 100% \xC3\xA9 -x\nline";
    const std::string r1 = tree.dir("r1");
    const std::string r2 = tree.dir("r2");
    tree.file("r1/" + odd + " copy", "copied");
    tree.file("r1/" + odd + " move", "moved");
    tree.file("r2/" + odd + " delete", "deleted");
    tree.dir("r2/" + odd + " empty");
    Plan plan;
    plan.mkdir(r2 + "/" + odd);
    // Plan::copy takes the size from the disk and falls back to 0, so the sources are made before
    // the plan.
    plan.copy(r1 + "/" + odd + " copy", r2 + "/" + odd + "/copy")
        .move2(r1 + "/" + odd + " move", r2 + "/" + odd + "/move")
        .del(r2 + "/" + odd + " delete");
    plan.rmdir(r2 + "/" + odd + " empty");
    const std::string scripts = tree.dir("scripts");
    ASSERT_TRUE(exportScript1(plan.lists, scripts + "/actions1.sh").ok);
    ASSERT_TRUE(exportScript2(plan.lists, scripts + "/actions2.sh").ok);
    ASSERT_TRUE(exportScript3(plan.lists, scripts + "/actions3.sh").ok);

    // The order matters: script 1 makes the directory that script 2 fills. Each script exits with
    // its fopa_failed value, so status 0 means that it reported no failure.
    for (const char* name : {"actions1.sh", "actions2.sh", "actions3.sh"})
        ASSERT_EQ(std::system(("/bin/sh " + scripts + "/" + name).c_str()), 0) << name;
    // The copied source stays in r1 while the moved one is gone.
    EXPECT_EQ(treeOf(r1, kContentsOnly), (Tree{{odd + " copy", "copied"}}));
    EXPECT_EQ(treeOf(r2, kContentsOnly),
              (Tree{{odd, "<dir>"}, {odd + "/copy", "copied"}, {odd + "/move", "moved"}}));
}

TEST(Scripts, AnExportIntoAMissingDirectoryNamesTheFileAndTheReason) {
    TempTree tree;
    Plan plan;
    plan.mkdir("/r/a");
    // The parent directory does not exist, and the export must report that rather than create it.
    const std::string file = tree.path("missing/actions1.sh");
    const ExportResult result = exportScript1(plan.lists, file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Exportation impossible dans " + file + " : " + platform::errorText(ENOENT));
    EXPECT_FALSE(exists(tree.path("missing")));
    EXPECT_FALSE(exportScript1(plan.lists, "").ok);  // an empty file name is a file that cannot be made
}

// ---- Result logs ----

TEST(Logs, EveryLineOfTheMemoInOrderAndNothingElse) {
    TempTree tree;
    const std::string file = tree.file("bad.log", std::string(20000, 'x'));
    const std::vector<std::string> lines = {
        "No such file or directory -> Copie \"/r/\xC3\xA9\" \"/s/\xC3\xA9\"", "", "second line"};
    const ExportResult result = exportLog(lines, file);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Exportation OK dans " + file);
    // Every line, the empty one too, ends in CR LF, and é keeps its UTF-8 bytes, unlike in a batch
    // script.
    EXPECT_EQ(readFile(file),
              "No such file or directory -> Copie \"/r/\xC3\xA9\" \"/s/\xC3\xA9\"\r\n\r\nsecond line\r\n");
    ASSERT_TRUE(exportLog({}, file).ok);
    EXPECT_EQ(readFile(file), "");
}

TEST(Logs, ALogThatCannotBeWrittenNamesTheFileAndLeavesTheOldOne) {
    TempTree tree;
    const std::string file = tree.file("ok.log", "old log\n");
    // The directory stays writable, and a rename over the file would need no more than that, so
    // the refusal has to come from the mode of the file itself.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const ExportResult result = exportLog({"new"}, file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Exportation impossible dans " + file + " : " + platform::errorText(EACCES));
    EXPECT_EQ(readFile(file), "old log\n");
}

}  // namespace
