// The table engine of the passes on a table of its own: each kind of row rendered into its lines (pieces,
// colours, display kinds) and its entries (list, kind, paths, size, root lengths, order), the item 0 filter,
// items out of range, the group order of the rules, and a gate's refusals.
#include "engine/DecisionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeChoices.h"
#include "tests/support/RecordingView.h"

using namespace fopa;
using namespace fopa::table;
using fopa::test::FakeChoices;
using fopa::test::RecordingView;

namespace {

constexpr Choice kRowsXY[] = {
    {"Rien ici"},
    {"Supprimer ", piece(kFull1, clRed, " et "), keeping(" et garder ", kFull2), del(kFull1)},
    {"Copier ", piece(kFull1, clBlue, " vers "), piece(kExtra1, clGreen), copy(kFull1, kExtra1, kName1),
     del(kFull2)},
    // A piece without text is empty and black whatever its colour.
    {Line("Ôter", piece(kFull1, clRed), {}, removeDir(kFull1), removeDir(kFull2), DISP_RMDIR),
     Line("Créer", piece(kExtra, clBlue), piece(kNone, clRed), makeDir(kExtra), {}, DISP_MKDIR)},
    // The second move leaves for another device (the process file system): it is a copy, then a deletion.
    {"Déplacer ", piece(kFull2, clGreen), {}, move(kFull2, kExtra1, kName2), move(kFull2, kMirror1, kName2)},
};
// Two groups of the catalogue stand for them (rgGA, rgGB): the planner reads their items by field.
constexpr Group kXY{RuleGroup::GA, "XY", clOlive, kRowsXY};
constexpr Choice kRowsZW[] = {{"Rien"}, {"Un"}};
constexpr Group kZW{RuleGroup::GB, "ZW", clBlue, kRowsZW};
constexpr const Group* kOnlyXY[] = {&kXY};
constexpr const Group* kZWThenXY[] = {&kZW, &kXY};
constexpr Box kFilter = Box::HideIdleFileLines;
constexpr const char* kFilterBox = "cbNRFFic";  // its control

Decision decision() {
    Decision d;
    d.set(kFull1, "/r1/a/f1", 3, 5000);
    d.set(kFull2, "/r2/a/f2", 3, 7000);
    d.set(kExtra1, "/t1/a/", 3);
    d.set(kExtra, "/t/a/", 2);
    d.set(kMirror1, "/proc/fopa-none/", 5);
    d.name1 = "f1";
    d.name2 = "f2";
    return d;
}

// One entry of lists 1, 2 and 3 in that order, each list walked from its head.
struct Planned {
    int list = 0;
    int kind = 0;
    std::string src;
    std::string dst;
    std::int64_t size = 0;
    std::uint32_t srcRoot = kNoRoot;
    std::uint32_t dstRoot = kNoRoot;
    bool operator==(const Planned&) const = default;
};

void PrintTo(const Planned& p, std::ostream* os) {
    *os << "{list " << p.list << ", kind " << p.kind << ", \"" << p.src << "\", \"" << p.dst << "\", size "
        << p.size << ", roots " << p.srcRoot << " " << p.dstRoot << "}";
}

std::vector<Planned> entriesOf(const ActionLists& lists) {
    std::vector<Planned> out;
    int number = 1;
    for (const act* list : {lists.actList1.head(), lists.actList2.head(), lists.actList3.head()}) {
        for (const act* a = list; a; a = a->next)
            out.push_back({number, a->kind, a->src, a->dst, a->size, a->srcRoot, a->dstRoot});
        ++number;
    }
    return out;
}

struct Plan {
    FakeChoices choices;
    RecordingView view;
    ActionLists lists;
    Plan() { view.lists = &lists; }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    void run(std::span<const Group* const> groups, Gate* gate = nullptr) {
        Planner planner({groups, kFilter}, choices, view, lists, gate);
        planner.plan(decision());
    }
};

struct Case {
    int item;
    bool filter;
    std::vector<std::string> lines;
    std::vector<Planned> entries;
    std::vector<std::pair<int, int>> countsBefore;  // lists 1 and 3 as each line is written
    std::int64_t kb = 0;
};

TEST(DecisionTable, EachRowIsWrittenAsItsLinesFollowedByTheirEntries) {
    const std::vector<Case> cases = {
        {0, false, {"[XY.00]@O | Rien ici@K | @K | @K | 2"}, {}, {{0, 0}}},
        {0, true, {}, {}, {}},
        {1,
         true,
         {"[XY.01]@O | Supprimer @K | /r1/a/f1 et @R |  et garder /r2/a/f2@G | 2"},
         {{2, ACT_DEL, "/r1/a/f1", "", 5000, 3, kNoRoot}},
         {{0, 0}}},
        {2,
         true,
         {"[XY.02]@O | Copier @K | /r1/a/f1 vers @B | /t1/a/@G | 2"},
         {{2, ACT_COPY, "/r1/a/f1", "/t1/a/f1", 5000, 3, 3}, {2, ACT_DEL, "/r2/a/f2", "", 7000, 3, kNoRoot}},
         {{0, 0}},
         4},
        {3,
         true,
         {"[XY.03]@O | Ôter@K | /r1/a/f1@R | @K | 3", "[XY.03]@O | Créer@K | /t/a/@B | @K | 1"},
         {{1, ACT_MKDIR, "/t/a/", "", 0, 2, kNoRoot},
          {3, ACT_RMDIR, "/r2/a/f2", "", 0, 3, kNoRoot},  // removals go in front
          {3, ACT_RMDIR, "/r1/a/f1", "", 0, 3, kNoRoot}},
         {{0, 0}, {0, 2}}},
        {4,
         true,
         {"[XY.04]@O | Déplacer @K | /r2/a/f2@G | @K | 2"},
         {{2, ACT_MOVE, "/r2/a/f2", "/t1/a/f2", 7000, 3, 3},
          {2, ACT_MOVE2, "/r2/a/f2", "/proc/fopa-none/f2", 7000, 3, 5}},
         {{0, 0}}},
        {-1, false, {}, {}, {}},  // nothing selected
        {5, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item) + (c.filter ? ", filtered" : ""));
        Plan plan;
        plan.choices.items["rgGA"] = c.item;
        plan.choices.boxes[kFilterBox] = c.filter;
        plan.run(kOnlyXY);
        EXPECT_EQ(plan.view.texts(), c.lines);
        EXPECT_EQ(entriesOf(plan.lists), c.entries);
        EXPECT_EQ(plan.view.countsBefore, c.countsBefore);
        EXPECT_EQ(plan.lists.copyTotalKB, c.kb);
    }
}

TEST(DecisionTable, GroupsAreWrittenInTheOrderOfTheRulesAndIdleOnlyWhenAllIsHidden) {
    Plan plan;
    plan.choices.items = {{"rgGA", 1}, {"rgGB", 1}};
    plan.choices.boxes[kFilterBox] = true;
    plan.run(kZWThenXY);
    ASSERT_EQ(plan.view.lines.size(), 2U);
    EXPECT_EQ(plan.view.lines[0].piece1, "[ZW.01]");
    EXPECT_EQ(plan.view.lines[0].colour1, clBlue);
    EXPECT_EQ(plan.view.lines[1].piece1, "[XY.01]");

    struct Idle {
        int xy;
        int zw;
        bool filter;
        bool idle;
    };
    for (const Idle& c : {Idle{0, 0, true, true}, Idle{0, 0, false, false}, Idle{0, 1, true, false},
                          Idle{1, 0, true, false}, Idle{-1, 0, true, false}}) {
        FakeChoices choices;
        choices.items = {{"rgGA", c.xy}, {"rgGB", c.zw}};
        choices.boxes[kFilterBox] = c.filter;
        RecordingView view;
        ActionLists lists;
        EXPECT_EQ(Planner({kZWThenXY, kFilter}, choices, view, lists).idle(), c.idle)
            << c.xy << " " << c.zw << " " << c.filter;
    }
}

TEST(DecisionTable, CodesCarryTheItemOnTwoDigits) {
    EXPECT_EQ(codeOf(kXY, 0), "[XY.00]");
    EXPECT_EQ(codeOf(kXY, 7), "[XY.07]");
    EXPECT_EQ(codeOf(kXY, 13), "[XY.13]");
}

// Refuses the rows it is told to, and sees every row that is about to be planned.
struct RefusingGate : Gate {
    std::vector<int> refused;
    std::vector<std::string> seen;
    std::optional<Refusal> check(const Choice& choice, const Decision& d) override {
        const Line& first = choice.lines().front();
        seen.emplace_back(first.verb);
        for (const int item : refused)
            if (&choice == &kRowsXY[item]) return Refusal{d.text[kFull1], "ne peut pas"};
        return std::nullopt;
    }
};

TEST(DecisionTable, ARefusedRowIsOneRefusalLineWhereItsLinesWouldGoAndPlansNothing) {
    for (const int item : {1, 3}) {
        SCOPED_TRACE(item);
        Plan plan;
        plan.choices.items["rgGA"] = item;
        RefusingGate gate;
        gate.refused = {item};
        plan.run(kOnlyXY, &gate);
        const std::string display = item == 3 ? "3" : "2";
        EXPECT_EQ(plan.view.texts(),
                  std::vector<std::string>{"[XY.0" + std::to_string(item) +
                                           "]@K | Refusé :@K | /r1/a/f1@K | ne peut pas@K | " + display});
        EXPECT_TRUE(entriesOf(plan.lists).empty());
    }
    // A row the gate lets through is planned as without it; a hidden item 0 is not even shown to the gate.
    Plan plan;
    plan.choices.items = {{"rgGA", 2}};
    plan.choices.boxes[kFilterBox] = true;
    RefusingGate gate;
    gate.refused = {1};
    plan.run(kZWThenXY, &gate);
    EXPECT_EQ(gate.seen, std::vector<std::string>{"Copier "});
    EXPECT_EQ(entriesOf(plan.lists).size(), 2U);
}

}  // namespace
