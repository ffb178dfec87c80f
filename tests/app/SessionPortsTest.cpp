// One engine, two front ends: the same scenario through the window (its ports read its widgets) and through a
// Session over the catalogue's plain controls (the console's ports) plans the same action lists.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "engine/Session.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/SessionPorts.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

// Plans one scenario twice, through the widgets of a TF window and through a Session on plain
// controls, and requires equal results. Here the three action lists are flattened into strings in
// list order, so a difference in kind, source, destination or order fails the comparison. Both
// runs only search, so the second finds the tree as the first did.
std::vector<std::string> listed(const ActionLists& lists) {
    std::vector<std::string> entries;
    for (const act* list : {lists.actList1.head(), lists.actList2.head(), lists.actList3.head()})
        for (const act* entry = list; entry; entry = entry->next)
            entries.push_back(std::to_string(entry->kind) + " " + entry->src + " -> " + entry->dst);
    return entries;
}

TEST(SessionPorts, TheWindowAndTheConsolesControlsPlanTheSameLists) {
    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    // Covers a file alike on both sides, one that is newer in r1 (2021 against 2019), a directory
    // found on one side only for each side, and dup.txt, which repeats the text and date of
    // same.txt under another name.
    tree.file("r1/both/same.txt", "same", localTime(2020, 1, 1));
    tree.file("r1/both/newer.txt", "new", localTime(2021, 1, 1));
    tree.file("r1/only1/f.txt", "f");
    tree.file("r2/both/same.txt", "same", localTime(2020, 1, 1));
    tree.file("r2/both/newer.txt", "old", localTime(2019, 1, 1));
    tree.file("r2/only2/g.txt", "g");
    tree.file("r2/dup.txt", "same", localTime(2020, 1, 1));
    const std::vector<std::pair<const char*, int>> choices = {{"rgBA", 2}, {"rgCA", 1}, {"rgEA", 2},
                                                              {"rgFA", 1}, {"rgGA", 6}, {"rgDA", 1}};

    std::vector<std::string> window;
    {
        const Dialogs::ScriptedDialogs dialogs;
        TF tf;
        control<QLineEdit>(tf, "edDossier1")->setText(QString::fromStdString(tree.path("r1")));
        control<QLineEdit>(tf, "edDossier2")->setText(QString::fromStdString(tree.path("r2")));
        for (const auto& [group, item] : choices)
            control<RadioGroup>(tf, group)->setItemIndex(item);
        tf.btRechRepFicClick();
        // Copied into strings because the window and its lists end with this block.
        window = listed(tf.programState().actions);
    }

    SessionPorts console;
    console.controls.setText("edDossier1", tree.path("r1"));
    console.controls.setText("edDossier2", tree.path("r2"));
    for (const auto& [group, item] : choices)
        console.controls.setItemIndex(group, item);
    Session session(console.ports(), tree.path("fopa.ini"));
    // As in the window's run, nothing was scanned beforehand: the search reads both directories
    // itself.
    ASSERT_TRUE(session.searchBoth());
    EXPECT_EQ(listed(session.state().actions), window);
    // Two empty plans would also be equal, so a minimum size is required.
    EXPECT_GE(window.size(), 5u);
    EXPECT_EQ(console.questions.asked, std::vector<std::string>{});
}

}  // namespace
}  // namespace fopa::test
