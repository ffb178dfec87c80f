// The exported sh scripts against execution itself: on two copies of the same hostile tree, execution runs
// the plan on one and /bin/sh runs the exported scripts on the other. The trees must end the same (types,
// contents, links, permission bits, hard-link counts, modification times of files), each script must exit
// 1 exactly when execution wrote a failure line for its list, and the same actions must fail in the same
// order.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Scripts.h"
#include "engine/TabAction.h"
#include "platform/Platform.h"
#include "tests/engine/TabActionSupport.h"

namespace fopa::test {
namespace {

namespace fs = std::filesystem;

// One fixed time stamps the fixture files and links, so two trees built moments apart start out
// equal and a time that only one side changes shows up.
constexpr std::time_t kWhen = 1'600'000'000;

// The two places one side of a case works in: a tree, and a tree on another file system when the machine
// has one (/dev/shm), else a second tree beside the first.
struct Places {
    // Holds r1, r2 and whatever lies outside them. All of it is compared, so damage done through a
    // link to outside/ is seen too.
    std::string root;
    std::string far;

    std::string file(const std::string& relative, const std::string& content, mode_t mode = 0644) const {
        return fileIn(root, relative, content, mode);
    }
    // The order matters. Writing comes first, because it would reset the time and because an
    // ordinary user could not open a 0444 file for it. The chmod comes last and sets the exact
    // mode whatever the umask.
    static std::string fileIn(const std::string& base, const std::string& relative,
                              const std::string& content, mode_t mode = 0644) {
        std::string path = base + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, closed at the end of this statement, so no late flush can
        // change the time set below.
        std::ofstream(path, std::ios::binary) << content;
        const timespec times[2] = {{kWhen, 0}, {kWhen, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        chmod(path.c_str(), mode);
        return path;
    }
    // Missing parents are created too, and a directory that already exists is no error.
    std::string dir(const std::string& relative) const {
        fs::create_directories(root + "/" + relative);
        return root + "/" + relative;
    }
    std::string path(const std::string& relative) const { return root + "/" + relative; }
    // The target is stored as given and resolved from the link's own directory:
    // "../outside/secret.txt" at r2/copy.txt leads to outside/secret.txt under the root. The same
    // text therefore serves both sides. A failed ASSERT leaves only this function, not the setup
    // that called it.
    void link(const std::string& target, const std::string& relative) const {
        fs::create_directories(fs::path(path(relative)).parent_path());
        ASSERT_EQ(symlink(target.c_str(), path(relative).c_str()), 0) << relative;
        // The same time on both sides, so a link's own time is compared after the run like a file's.
        const timespec times[2] = {{kWhen, 0}, {kWhen, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << relative;
    }
};

// Both functions are called once for each side with that side's places, so they must build paths
// from these alone and do the same thing each time. A case states no expected outcome: what is
// checked is that execution and the scripts agree.
struct Case {
    const char* name;
    std::function<void(const Places&)> setup;
    std::function<void(const Places&, Plan&)> plan;
};

// Each name becomes a single path component, so none may hold a slash. The two "touch pwned" names
// would leave a file called pwned in the script's working directory if the shell ever expanded
// them.
const std::string kOdd[] = {
    "it's \"quoted\"", "$(touch pwned)",      "`touch pwned`", "line\nbreak", "-rf",   "--help", "-n",
    "a b\tc",          "semi;colon&amp|pipe", "back\\slash",   "*",           "~home",
};

// Every case gets fresh trees, so cases do not depend on each other. Within a case the actions do
// run in order, and several rely on what the earlier ones left behind.
const Case kCases[] = {
    {"read-only F1 is neither deleted nor moved by copying",
     [](const Places& p) { p.file("r1/ro.txt", "keep", 0444); },
     [](const Places& p, Plan& plan) {
         // Both actions name the same file, so the second one also shows whether the first left it
         // in place.
         plan.del(p.path("r1/ro.txt")).move2(p.path("r1/ro.txt"), p.path("r2/ro.txt"));
     }},
    {"read-only F1 is renamed where it lies, never copied away and deleted",
     [](const Places& p) {
         p.file("r1/ro-here.txt", "renamed", 0444);
         Places::fileIn(p.far, "ro-far.txt", "stays", 0444);
         p.dir("r2");
     },
     [](const Places& p, Plan& plan) {
         // The first move stays inside one tree, where a rename is enough. The second starts in
         // the far tree and crosses devices only when Side found another file system.
         plan.move(p.path("r1/ro-here.txt"), p.path("r2/ro-here.txt"))
             .move(p.far + "/ro-far.txt", p.path("r2/ro-far.txt"));
     }},
    {"a link at the target is never written through",
     [](const Places& p) {
         // The secret lies inside the compared root, so a write through one of the links would
         // show as changed content.
         p.file("outside/secret.txt", "secret");
         p.file("r1/a.txt", "new");
         p.link("../outside/secret.txt", "r2/copy.txt");
         p.link("../outside/secret.txt", "r2/move2.txt");
         p.link("../outside/secret.txt", "r2/move.txt");
         // A link to a directory is a trap of its own: plain cp or mv given such a target puts the
         // file inside the directory it leads to.
         p.link("../outside", "r2/dirlink");
     },
     [](const Places& p, Plan& plan) {
         // All four actions share one source. Once one of them takes it away the later ones find
         // it missing, and both sides must then fail alike.
         plan.copy(p.path("r1/a.txt"), p.path("r2/copy.txt"))
             .move2(p.path("r1/a.txt"), p.path("r2/move2.txt"))
             .move(p.path("r1/a.txt"), p.path("r2/move.txt"))
             .copy(p.path("r1/a.txt"), p.path("r2/dirlink"));
     }},
    {"a link as the source is not copied; a link deleted is the link itself",
     [](const Places& p) {
         p.file("outside/secret.txt", "secret");
         p.link("../outside/secret.txt", "r1/link.txt");
         p.link("../outside/secret.txt", "r2/gone.txt");
         p.dir("r2");
     },
     [](const Places& p, Plan& plan) {
         plan.copy(p.path("r1/link.txt"), p.path("r2/link.txt"))
             .move2(p.path("r1/link.txt"), p.path("r2/link2.txt"))
             .del(p.path("r2/gone.txt"));
     }},
    {"a directory below the root swapped for a link is never gone through",
     [](const Places& p) {
         p.file("r1/sub/a.txt", "a");
         p.file("r1/real/b.txt", "b");
         p.link("real", "r1/lnk");
         p.file("outside/x.txt", "x");
         p.dir("outside/empty");
         p.dir("r2");
         p.link("../outside", "r2/sub");
     },
     [](const Places& p, Plan& plan) {
         // These lengths mark where the root ends in each planned path. With "/tmp/x/r1" the
         // length is 9, and "/tmp/x/r1/sub/a.txt" from there on is "/sub/a.txt", so "sub" is a
         // directory below the root that could have been swapped for a link.
         const std::size_t r1 = p.path("r1").size(), r2 = p.path("r2").size();
         // Followed through the link, this would create outside/new.
         plan.add(1, ACT_MKDIR, p.path("r2/sub/new"), "", 0, r2);
         // The first five actions pass through a link, on the source side (r1/lnk) or the target
         // side (r2/sub). The last one passes through none, and it still needs r1/sub/a.txt, which
         // the refused move before it must have left there.
         plan.add(2, ACT_COPY, p.path("r1/sub/a.txt"), p.path("r2/sub/a.txt"), 1, r1, r2)
             .add(2, ACT_COPY, p.path("r1/lnk/b.txt"), p.path("r2/b.txt"), 1, r1, r2)
             .add(2, ACT_DEL, p.path("r2/sub/x.txt"), "", 0, r2)
             .add(2, ACT_MOVE, p.path("r1/sub/a.txt"), p.path("r2/sub/moved.txt"), 0, r1, r2)
             .add(2, ACT_MOVE2, p.path("r1/lnk/b.txt"), p.path("r2/b2.txt"), 0, r1, r2)
             .add(2, ACT_COPY, p.path("r1/sub/a.txt"), p.path("r2/a.txt"), 1, r1, r2);
         // The directory behind the link is empty, so only the link itself stands in the way of
         // removing it.
         plan.add(3, ACT_RMDIR, p.path("r2/sub/empty"), "", 0, r2);
         // Planned without a root, the file's own directory is trusted, link or not.
         plan.copy(p.path("r1/lnk/b.txt"), p.path("r2/sub/trusted.txt"));
     }},
    {"a source whose directory may not be written is not moved (binds an ordinary user)",
     [](const Places& p) {
         p.file("r1/locked/f.txt", "f");
         p.file("r1/locked/g.txt", "g");
         p.file("r1/locked/h.txt", "h");
         Places::fileIn(p.far, "locked/x.txt", "x");
         p.dir("r2");
         // The directories are locked only after their files exist, because an ordinary user could
         // not create files in them afterwards.
         chmod(p.path("r1/locked").c_str(), 0555);
         chmod((p.far + "/locked").c_str(), 0555);
     },
     [](const Places& p, Plan& plan) {
         // Taking a name out of a directory needs write permission on the directory, while reading
         // a file in it does not. So h.txt can be copied out although it cannot be deleted, and
         // that copy is the source of the last two actions. Where the deletion does go through,
         // the copies of h.txt lack their source on both sides alike.
         plan.move2(p.path("r1/locked/f.txt"), p.path("r2/f.txt"))
             .move(p.path("r1/locked/g.txt"), p.path("r2/g.txt"))
             .move(p.far + "/locked/x.txt", p.path("r2/x.txt"))
             .del(p.path("r1/locked/h.txt"))
             .copy(p.path("r1/locked/h.txt"), p.path("r2/h.txt"))
             .copy(p.path("r2/h.txt"), p.path("r1/locked/into.txt"))
             .copy(p.path("r2/h.txt"), p.path("r1/locked/h.txt"));
         plan.mkdir(p.path("r1/locked/sub"));
     }},
    {"a hard-linked target is replaced, its other name keeps the old content",
     [](const Places& p) {
         p.file("r1/a.txt", "new content");
         p.file("r1/b.txt", "moved content");
         p.file("r2/h.txt", "old");
         p.file("r2/h2.txt", "old too");
         p.dir("outside");
         // This is the system call that makes a hard link, not Places::link, which makes a
         // symbolic one. It creates no directories, hence the dir call before it. Each pair starts
         // with a link count of 2; once the target is replaced, the other name is left with 1 and
         // the old content.
         ASSERT_EQ(link(p.path("r2/h.txt").c_str(), p.path("outside/other-name.txt").c_str()), 0);
         ASSERT_EQ(link(p.path("r2/h2.txt").c_str(), p.path("outside/other-name2.txt").c_str()), 0);
     },
     [](const Places& p, Plan& plan) {
         plan.copy(p.path("r1/a.txt"), p.path("r2/h.txt")).move2(p.path("r1/b.txt"), p.path("r2/h2.txt"));
     }},
    {"a read-only target is refused, even as root",
     [](const Places& p) {
         // Root may open a file for writing whatever its mode, so a refusal that holds for root
         // has to come from looking at the permission bits, not from a failed open.
         p.file("r1/a.txt", "new");
         p.file("r2/ro.txt", "old", 0444);
         p.file("r2/ro2.txt", "old", 0400);
     },
     [](const Places& p, Plan& plan) {
         plan.copy(p.path("r1/a.txt"), p.path("r2/ro.txt")).move2(p.path("r1/a.txt"), p.path("r2/ro2.txt"));
     }},
    {"a directory at the target name is refused, never written into",
     [](const Places& p) {
         // The source is a file with the same name as a directory in r2. Plain cp would answer
         // that by creating r2/d/d.
         p.file("r1/d", "file");
         p.file("r2/d/inside.txt", "inside");
         p.dir("r2/e");
         p.dir("r2/f");
     },
     [](const Places& p, Plan& plan) {
         // The targets e and f are empty, so an action that cleared an empty directory out of its
         // way would show. The deletion is aimed at a directory as well.
         plan.copy(p.path("r1/d"), p.path("r2/d"))
             .move2(p.path("r1/d"), p.path("r2/e"))
             .move(p.path("r1/d"), p.path("r2/f"))
             .del(p.path("r2/e"));
     }},
    {"a move never replaces an existing file; a move by copying replaces it",
     [](const Places& p) {
         p.file("r1/m.txt", "mine");
         p.file("r1/m2.txt", "mine too");
         p.file("r2/m.txt", "theirs");
         p.file("r2/m2.txt", "theirs too");
         Places::fileIn(p.far, "far.txt", "far");
         p.file("r2/far.txt", "here");
     },
     [](const Places& p, Plan& plan) {
         // A bare rename silently replaces an existing target, so a move has to look for one
         // first. The last move meets the same situation coming from the far tree, where a rename
         // may not be possible.
         plan.move(p.path("r1/m.txt"), p.path("r2/m.txt"))
             .move2(p.path("r1/m2.txt"), p.path("r2/m2.txt"))
             .move(p.far + "/far.txt", p.path("r2/far.txt"));
     }},
    {"moves and copies across devices",
     [](const Places& p) {
         Places::fileIn(p.far, "f1.txt", "one");
         // The mode differs from the default 0644, so a copy that does not carry the permission
         // bits over is noticed.
         Places::fileIn(p.far, "f2.txt", "two", 0640);
         Places::fileIn(p.far, "f3.txt", "three");
         p.dir("r2");
     },
     [](const Places& p, Plan& plan) {
         plan.move(p.far + "/f1.txt", p.path("r2/f1.txt"))
             .move2(p.far + "/f2.txt", p.path("r2/f2.txt"))
             .copy(p.far + "/f3.txt", p.path("r2/f3.txt"));
     }},
    {"odd names: quotes, $(...), backquotes, line breaks, leading dashes",
     [](const Places& p) {
         for (const std::string& name : kOdd) {
             // The content repeats the name, so a file that ends up under another file's name is
             // noticed.
             p.file("r1/" + name, "copied " + name);
             p.file("r1/move " + name, "moved " + name);
             p.file("r2/del " + name, "deleted " + name);
             p.dir("r2/empty " + name);
         }
     },
     [](const Places& p, Plan& plan) {
         for (const std::string& name : kOdd) {
             // Directories are made by list 1, before any action of list 2 runs, so the copies and
             // moves below find their target directory whatever the order of the calls here.
             plan.mkdir(p.path("r2/" + name));
             // The odd name is used both as a directory and as a file in it. The second move
             // starts from the file the first one has just put there, so it works only if the
             // order within the list is kept.
             plan.copy(p.path("r1/" + name), p.path("r2/" + name + "/" + name))
                 .move(p.path("r1/move " + name), p.path("r2/" + name + "/move"))
                 .move2(p.path("r2/" + name + "/move"), p.path("r2/" + name + "/" + name + " again"))
                 .del(p.path("r2/del " + name));
             plan.rmdir(p.path("r2/empty " + name));
         }
     }},
    {"directories that exist, lack a parent, or are not empty",
     [](const Places& p) {
         p.dir("r2/exists");
         p.file("r2/full/x.txt", "x");
         p.file("r2/file", "f");
     },
     [](const Places& p, Plan& plan) {
         // The second directory lacks its parent "no", which no action creates.
         plan.mkdir(p.path("r2/exists")).mkdir(p.path("r2/no/parent")).mkdir(p.path("r2/new"));
         plan.rmdir(p.path("r2/full")).rmdir(p.path("r2/missing")).rmdir(p.path("r2/file"));
     }},
    {"missing sources, the same file twice, a target written twice in one run",
     [](const Places& p) {
         p.file("r1/a.txt", "a");
         p.file("r1/b.txt", "b");
         p.file("r1/c.txt", "c");
         p.dir("r2");
     },
     [](const Places& p, Plan& plan) {
         // Four actions write r2/same.txt in turn. The sources are one byte long and carry the
         // same time, so a copy skipped because size and time match would leave the wrong letter.
         // If all four go through, the file ends with "c" and r1/c.txt is gone.
         plan.copy(p.path("r1/none.txt"), p.path("r2/none.txt"))
             .del(p.path("r1/none.txt"))
             .move(p.path("r1/none.txt"), p.path("r2/none2.txt"))
             .copy(p.path("r1/a.txt"), p.path("r1/a.txt"))
             .copy(p.path("r1/a.txt"), p.path("r2/same.txt"))
             .copy(p.path("r1/b.txt"), p.path("r2/same.txt"))
             .copy(p.path("r1/a.txt"), p.path("r2/same.txt"))
             .move2(p.path("r1/c.txt"), p.path("r2/same.txt"))
             .copy(p.path("r1/a.txt"), p.path("r2/missing-dir/a.txt"));
     }},
};

struct Side {
    TempTree tree;
    // Optional because its location is known only once the constructor has compared the devices.
    std::optional<TempTree> farTree;
    Places places;

    Side() {
        struct stat here, shm;
        // The device numbers are read only after both stat calls have succeeded. A /dev/shm on the
        // same device as the first tree would not do, since a rename between the two would then
        // work; one that cannot be written is of no use either.
        const bool otherDevice = stat("/dev/shm", &shm) == 0 && stat(tree.root().c_str(), &here) == 0 &&
                                 shm.st_dev != here.st_dev && access("/dev/shm", W_OK) == 0;
        if (otherDevice)
            farTree.emplace("/dev/shm");
        else
            farTree.emplace();
        places = {tree.root(), farTree->root()};
    }
    // Link counts too: a hard link made in place of a copy would show.
    Tree state() const {
        Tree all = treeOf(places.root, {.linkCounts = true});
        // The prefix keeps an entry of the far tree from overwriting one with the same relative
        // path in the first tree.
        for (auto& [path, text] : treeOf(places.far, {.linkCounts = true}))
            all["far:" + path] = text;
        return all;
    }
};

// The failed actions of a run, whatever their reasons, with the side's own paths made neutral.
std::vector<std::string> failedActions(const std::vector<std::string>& lines, const Places& places) {
    std::vector<std::string> out;
    for (std::string line : lines) {
        // Everything up to the first arrow is the reason, which the shell's tools and execution
        // may word differently. Each line must hold an arrow: "reason -> Copie x" becomes "Copie
        // x".
        line = line.substr(line.find(" -> ") + 4);
        // Both bases turn into the same mark, so lines from the two sides compare equal although
        // their temporary directories differ.
        for (const std::string& base : {places.root, places.far})
            for (std::size_t at; (at = line.find(base)) != std::string::npos;)
                line.replace(at, base.size(), "<root>");
        out.push_back(line);
    }
    return out;
}

// The failure lines a script wrote on standard error: each starts after a line end and holds " -> ". A
// path with a line break spreads one line over several; they are put back together by the next " -> ".
std::vector<std::string> stderrLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t arrow = text.find(" -> ", start);
        if (arrow == std::string::npos) break;
        std::size_t next = text.find(" -> ", arrow + 4);
        // The last line end before the next arrow closes this record, and the last record ends
        // before the final newline. In "A -> x\ny\nB -> z\n" the next arrow is at 10 and the line
        // end before it at 8, which gives "A -> x\ny" and then "B -> z". This needs reasons of one
        // line and names without an arrow.
        std::size_t end = next == std::string::npos ? text.size() - 1 : text.rfind('\n', next);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int runShell(const std::string& script, const std::string& directory, const std::string& errors) {
    // The script starts in the tree's root, where a command hidden in a name would leave its file.
    // The three paths stand between single quotes, so they must not contain one.
    const std::string command =
        "cd '" + directory + "' && /bin/sh '" + script + "' >/dev/null 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    // A shell ended by a signal gives -1, which matches neither of the two expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// No lines give an empty string, which is what the tests take as agreement. Any line, even an
// empty one, adds at least a line end.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Where the exported scripts and execution part on one case: empty when they agree on everything.
std::vector<std::string> mismatchesOf(const Case& c) {
    std::vector<std::string> mismatches;
    Side executed, scripted;
    c.setup(executed.places);
    c.setup(scripted.places);
    // If the fixtures already differ, later differences would say nothing about the scripts, so
    // the case ends here.
    if (executed.state() != scripted.state()) return {"the two copies of the tree differ before the run"};

    Plan forExecution, forScripts;
    c.plan(executed.places, forExecution);
    c.plan(scripted.places, forScripts);

    // Execution, one list at a time so each failure is known by its list; every failure answered Yes.
    NoPump pump;
    RecordingReport reports[3];
    // The lists run in the order 1, 2, 3, like the scripts below: directories are made before
    // files go into them and removed after files have left them.
    runActList1(forExecution.lists, platform::systemFileOps(), reports[0], pump);
    runActList2(forExecution.lists, platform::systemFileOps(), reports[1], pump);
    runActList3(forExecution.lists, platform::systemFileOps(), reports[2], pump);

    // Scripts and error files live in a tree of their own, so they never appear in the compared
    // state.
    TempTree scripts;
    const act* heads[] = {forScripts.lists.actList1, forScripts.lists.actList2, forScripts.lists.actList3};
    for (int list = 1; list <= 3; ++list) {
        const std::string name = "list " + std::to_string(list) + ": ";
        const std::string file = scripts.path("actions" + std::to_string(list) + ".sh");
        if (!exportScript(list, heads[list - 1], file, ScriptFormat::Shell).ok) {
            mismatches.push_back(name + "not exported");
            continue;
        }
        const std::vector<std::string>& bad = reports[list - 1].bad;
        // An empty script is not run. It agrees with execution only if execution had no failure
        // for that list.
        if (readFile(file).empty()) {
            if (!bad.empty())
                mismatches.push_back(name + "an empty script, but execution failed:\n" + joined(bad));
            continue;
        }
        const std::string errors = scripts.path("errors" + std::to_string(list));
        const int status = runShell(file, scripted.places.root, errors);
        // Any other status, such as the one for a syntax error, is a mismatch even when execution
        // failed as well.
        if (status != (bad.empty() ? 0 : 1))
            mismatches.push_back(name + "exit status " + std::to_string(status) + "\n" + readFile(errors));
        const std::vector<std::string> scriptFailed =
            failedActions(stderrLines(readFile(errors)), scripted.places);
        // Each side is made neutral with its own places. The comparison that follows is on ordered
        // lists, so the same failures in another order also count as a mismatch.
        const std::vector<std::string> executionFailed = failedActions(bad, executed.places);
        if (scriptFailed != executionFailed)
            mismatches.push_back(name + "the script failed\n" + joined(scriptFailed) + "execution failed\n" +
                                 joined(executionFailed));
    }
    const auto after = scripted.state();
    const auto expected = executed.state();
    // This pass finds entries that are missing or different after the scripts; the one after it
    // finds those that only the scripts left.
    for (const auto& [path, text] : expected)
        if (!after.contains(path) || after.at(path) != text)
            mismatches.push_back("after execution " + path + " is " + text + ", after the scripts " +
                                 (after.contains(path) ? after.at(path) : "missing"));
    for (const auto& [path, text] : after)
        if (!expected.contains(path)) mismatches.push_back("only after the scripts: " + path + " " + text);
    if (exists(scripted.places.path("pwned"))) mismatches.emplace_back("a name was run as a command");
    return mismatches;
}

TEST(ScriptsRun, EachScriptLeavesTheTreeExecutionLeaves) {
    for (const Case& c : kCases)
        EXPECT_EQ(joined(mismatchesOf(c)), "") << c.name;
}

// The same table run by an ordinary user, for whom permissions bind and ownership cannot be kept.
TEST(ScriptsRun, AsAnOrdinaryUserToo) {
    // The function returns the number of failed cases, and details go to standard error because
    // the child's test failures do not reach this process.
    const int failed = runUnprivileged([] {
        int count = 0;
        for (const Case& c : kCases) {
            const std::string mismatches = joined(mismatchesOf(c));
            if (mismatches.empty()) continue;
            std::fprintf(stderr, "%s:\n%s\n", c.name, mismatches.c_str());
            ++count;
        }
        // A fixture that could not be made fails here too, not only in the child's own output.
        return count + (::testing::Test::HasFailure() ? 1 : 0);
    });
    // 125 is kept for failing to drop privileges. With 14 cases the count is 15 at most, so the
    // two cannot be confused.
    ASSERT_NE(failed, 125) << "could not drop privileges";
    EXPECT_EQ(failed, 0);
}

TEST(ScriptsRun, AScriptIsExecutableAndSaysWhatItDoes) {
    TempTree tree;
    Plan plan;
    plan.del(tree.path("x"));
    const std::string file = tree.path("actions2.sh");
    // The new script's mode depends on the mask, which belongs to the whole process: 0777 without
    // 022 is 0755. The old mask is kept to be put back.
    const mode_t mask = umask(022);
    ASSERT_TRUE(exportScript2(plan.lists, file).ok);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    const std::string text = readFile(file);
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_NE(text.find("les suppressions sont définitives"), std::string::npos);
    // The line ends on both sides require the call to be a whole line, with the path in single
    // quotes.
    EXPECT_NE(text.find("\nfopa_delete '" + tree.path("x") + "'\n"), std::string::npos);

    // A script exported over an older one without execute bits gains them where it may be read.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(exportScript2(plan.lists, file).ok);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // From 0640 the owner's 6 becomes 7 and the group's 4 becomes 5, while others, who cannot
    // read, stay at 0.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// The script speaks the program's language to whoever reads it: no English left in its comments.
TEST(ScriptsRun, TheCommentsOfAScriptAreInFrench) {
    TempTree tree;
    Plan plan;
    plan.del(tree.path("x"));
    const std::string file = tree.path("actions2.sh");
    ASSERT_TRUE(exportScript2(plan.lists, file).ok);
    std::istringstream text(readFile(file));
    int comments = 0;
    for (std::string line; std::getline(text, line);) {
        const std::size_t mark = line.find("# ");
        // In "$#" the mark is the shell's argument count, not the start of a comment.
        if (mark == std::string::npos || line.find("$#") != std::string::npos) continue;
        ++comments;
        // The added spaces let a word at either end of the comment match the space-enclosed words
        // below.
        const std::string comment = " " + line.substr(mark + 2) + " ";
        for (const char* word : {" the ", " is ", " of ", " an ", " when ", " never ", " copy ", " target "})
            EXPECT_EQ(comment.find(word), std::string::npos) << line;
    }
    // Without a minimum, a script with no comments at all would pass.
    EXPECT_GT(comments, 20);
}

}  // namespace
}  // namespace fopa::test
