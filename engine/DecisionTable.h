// The decision tables of the directory and file passes, and the one way a chosen row becomes plan lines and
// action-list entries. A pass describes each rule group as rows of lines (a verb, two coloured pieces naming
// texts of the decision, the entries the line announces); for each entry it decides on, it fills the texts
// of one Decision and hands it to a Planner, which reads each group's choice at that moment, writes the
// row's lines and adds their entries, in the group order of the pass. Nothing here touches the file system
// except the drive test of a move.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/Settings.h"

namespace fopa::table {

// The texts a decision can name; each pass fills those its tables use.
enum Text : std::uint8_t {
    kNone,
    kFull1,    // the R1 side's entry
    kFull2,    // the R2 side's entry
    kMirror1,  // the R2 entry's directory under R1, separator included
    kMirror2,  // the R1 entry's directory under R2
    kExtra,    // a place under the target directory of a pass with one
    kExtra1,   // a place under the first target directory of a pass with two
    kExtra2,   // under the second one
    kNewer,    // of a pair, the side with the later stamp
    kOlder,
    kDir1,  // the directory of kFull1, separator included: kFull1 without its name
    kDir2,  // the directory of kFull2
    kTexts
};

// The name appended to a directory text in a planned path.
enum Name : std::uint8_t { kNoName, kName1, kName2 };

// The texts of one entry decided on. Each text begins with its root's text as typed (execution stays below).
struct Decision {
    std::array<std::string, kTexts> text;
    std::array<std::int64_t, kTexts> size{};  // size of the file a text names: what a copy from it weighs
    std::array<std::size_t, kTexts> root{};   // bytes of the text that are its root's
    std::string_view name1;
    std::string_view name2;

    void set(Text t, std::string value, std::size_t rootLength, std::int64_t bytes = 0) {
        text[t] = std::move(value);
        root[t] = rootLength;
        size[t] = bytes;
    }
    std::string_view nameOf(Name name) const { return name == kName1 ? name1 : name == kName2 ? name2 : ""; }
};

// One piece of a line: a text between fixed words, in one colour. A piece without text is empty and black.
struct Piece {
    std::string_view before;
    Text text = kNone;
    std::string_view after;
    Colour colour = clBlack;
    bool keeps = false;  // the line promises that what it names stays where it is
};
constexpr Piece piece(Text text, Colour colour, std::string_view after = {}) {
    return {{}, text, after, colour};
}
// The side a removal leaves in place, after the words that say so.
constexpr Piece keeping(std::string_view words, Text text) {
    return {words, text, {}, clGreen, true};
}

enum Op : std::uint8_t { kNoOp, kDelete, kCopy, kMove, kMakeDir, kRemoveDir };

// One planned entry: the path acted on (a text and a name) and, for copies and moves, the target. Files go
// to action list 2, new directories to list 1 and removed ones to list 3.
struct Entry {
    Op op = kNoOp;
    Text path = kNone;
    Name name = kNoName;
    Text to = kNone;  // for copies and moves: the directory text, or the target file itself without a name
    Name toName = kNoName;
};
constexpr Entry del(Text path, Name name = kNoName) {
    return {kDelete, path, name, kNone, kNoName};
}
constexpr Entry copy(Text from, Text to, Name toName = kNoName) {
    return {kCopy, from, kNoName, to, toName};
}
constexpr Entry move(Text from, Text to, Name toName = kNoName) {
    return {kMove, from, kNoName, to, toName};
}
constexpr Entry makeDir(Text path) {
    return {kMakeDir, path, kNoName, kNone, kNoName};
}
constexpr Entry removeDir(Text path) {
    return {kRemoveDir, path, kNoName, kNone, kNoName};
}

// One plan line and the entries it announces, added right after it. A line goes to the file view unless it
// says otherwise.
struct Line {
    explicit constexpr Line(std::string_view v = {}, Piece p1 = {}, Piece p2 = {}, Entry e1 = {},
                            Entry e2 = {}, DisplayKind d = DISP_FILE)
        : verb(v), first(p1), second(p2), display(d), entries{e1, e2} {}
    std::string_view verb;
    Piece first;
    Piece second;
    DisplayKind display;
    std::array<Entry, 2> entries;
};

// One item of a group: its lines, one or two, in the order they are written.
class Choice {
public:
    constexpr Choice(std::string_view verb, Piece p1 = {}, Piece p2 = {}, Entry e1 = {}, Entry e2 = {})
        : Choice(Line(verb, p1, p2, e1, e2)) {}
    constexpr Choice(Line line) : lines_{line, Line()}, count_(1) {}
    constexpr Choice(Line first, Line second) : lines_{first, second}, count_(2) {}
    constexpr std::span<const Line> lines() const { return {lines_.data(), count_}; }

private:
    std::array<Line, 2> lines_;
    std::size_t count_;
};

// A rule group: its radio group, the letters of its codes ("DA" in "[DA.02]"), the code colour of its pass
// and its items, item 0 ("do nothing") first.
struct Group {
    RuleGroup group;
    std::string_view code;
    Colour colour;
    std::span<const Choice> choices;
};

// "[DA.02]": the group's letters and the item on two digits.
std::string codeOf(const Group& group, int item);

// Why a choice is not planned for a decision: the path in question and what stands against it.
struct Refusal {
    std::string path;
    std::string_view reason;
};

// A check a pass runs on each choice before it is planned; a refusal is written in place of its lines.
class Gate {
public:
    virtual ~Gate() = default;
    virtual std::optional<Refusal> check(const Choice& choice, const Decision& decision) = 0;
};

// The groups of one pass in the order their lines are written for a decision, and the box that hides the
// lines of their item 0.
struct Rules {
    std::span<const Group* const> groups;
    Box filterBox;
};

// Turns the choice of each group into its lines and their entries, reading the choice when it is taken: a
// change made while the pass pumps applies to the entries decided on after it.
class Planner {
public:
    Planner(const Rules& rules, SettingsReader settings, PlanView& view, ActionLists& lists,
            Gate* gate = nullptr)
        : rules_(rules), settings_(settings), view_(view), lists_(lists), gate_(gate) {}

    // Every group at item 0 while such lines are hidden: the pass would write and plan nothing.
    bool idle() const;

    void plan(const Decision& decision);

private:
    void handle(const Group& group, const Decision& decision);
    void write(const Line& line, const std::string& code, Colour codeColour, const Decision& decision);
    void add(const Entry& entry, const Decision& decision);

    const Rules rules_;
    const SettingsReader settings_;
    PlanView& view_;
    ActionLists& lists_;
    Gate* gate_;
    DriveCache drives_;
};

}  // namespace fopa::table
