/*
 * Carries out the rule tables for one decision at a time. For each group, the selected item picks
 * a row; each line of the row is shown in the view, then its entries are resolved against the
 * decision's texts and appended to the action lists. A gate, when there is one, can replace a
 * whole row by a refusal. Settings are read again at every decision.
 */
#include "engine/DecisionTable.h"

namespace fopa::table {

namespace {

// Without a text, the fixed words around it are dropped too.
std::string pieceOf(const Piece& piece, const Decision& decision) {
    if (piece.text == kNone) return {};
    std::string text(piece.before);
    text += decision.text[piece.text];
    text += piece.after;
    return text;
}

Colour colourOf(const Piece& piece) {
    return piece.text == kNone ? clBlack : piece.colour;
}

}  // namespace

std::string codeOf(const Group& group, int item) {
    std::string code = "[";
    code += group.code;
    code += '.';
    if (item < 10) code += '0';
    code += std::to_string(item);
    code += ']';
    return code;
}

// Any item other than 0 counts as work, even a negative one, for which handle() plans nothing.
bool Planner::idle() const {
    for (const Group* group : rules_.groups)
        if (settings_.item(group->group) != 0) return false;
    return settings_.checked(rules_.filterBox);
}

void Planner::plan(const Decision& decision) {
    for (const Group* group : rules_.groups)
        handle(*group, decision);
}

void Planner::handle(const Group& group, const Decision& decision) {
    const int item = settings_.item(group.group);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (item < 0 || static_cast<std::size_t>(item) >= group.choices.size()) return;  // nothing selected
    if (item == 0 && settings_.checked(rules_.filterBox)) return;
    const Choice& choice = group.choices[static_cast<std::size_t>(item)];
    const std::string code = codeOf(group, item);
    if (gate_) {
        // Asked once for the whole choice, before any line is written: a refused choice with two
        // lines shows a single one and adds no entry. The other groups still get their turn.
        if (const auto refusal = gate_->check(choice, decision)) {
            view_.showPlannedAction(code, clBlack, "Refusé :", clBlack, refusal->path, clBlack,
                                    std::string(refusal->reason), clBlack, choice.lines().front().display);
            return;
        }
    }
    for (const Line& line : choice.lines())
        write(line, code, group.colour, decision);
}

void Planner::write(const Line& line, const std::string& code, Colour codeColour, const Decision& decision) {
    view_.showPlannedAction(code, codeColour, std::string(line.verb), clBlack, pieceOf(line.first, decision),
                            colourOf(line.first), pieceOf(line.second, decision), colourOf(line.second),
                            line.display);
    for (const Entry& entry : line.entries)
        add(entry, decision);
}

void Planner::add(const Entry& entry, const Decision& decision) {
    // A line always holds two entries; the unused ones have this operation.
    if (entry.op == kNoOp) return;
    std::string path = decision.text[entry.path];
    path += decision.nameOf(entry.name);
    const std::size_t root = decision.root[entry.path];
    switch (entry.op) {
        case kNoOp:
            return;
        case kDelete:  // its size as planned, 0 when not known: the renames step needs no look for most
            addAction(lists_, lists_.actList2, ACT_DEL, std::move(path), {}, decision.size[entry.path], root);
            return;
        case kMakeDir:
            addAction(lists_, lists_.actList1, ACT_MKDIR, std::move(path), {}, 0, root);
            return;
        case kRemoveDir:
            addAction(lists_, lists_.actList3, ACT_RMDIR, std::move(path), {}, 0, root);
            return;
        case kCopy:
        case kMove:
            break;
    }
    const std::string& directory = decision.text[entry.to];  // or the target file itself, without a name
    std::string target = directory;
    target += decision.nameOf(entry.toName);
    // Settled before the final call moves path away. The drive test gets the directory text, not
    // the full target.
    const std::int32_t kind = entry.op == kCopy                            ? ACT_COPY
                              : drives_.onDifferentDrives(path, directory) ? ACT_MOVE2
                                                                           : ACT_MOVE;
    // The size is the source's, while each path keeps the root length of its own text. For
    // copy(kFull1, kMirror2, kName1), with "/b/sub/" as the mirror and "x.txt" as the name, the
    // target is "/b/sub/x.txt".
    addAction(lists_, lists_.actList2, kind, std::move(path), std::move(target), decision.size[entry.path],
              root, decision.root[entry.to]);
}

}  // namespace fopa::table
