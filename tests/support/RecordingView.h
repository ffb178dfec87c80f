// A plan view that records every planned-action line, piece by piece; when given the lists, also the entry
// counts of lists 1 and 3 at the moment each line is shown.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"

namespace fopa::test {

struct PlannedLine {
    std::string piece1;
    Colour colour1 = clBlack;
    std::string piece2;
    Colour colour2 = clBlack;
    std::string piece3;
    Colour colour3 = clBlack;
    std::string piece4;
    Colour colour4 = clBlack;
    int displayKind = DISP_FILE;
    bool operator==(const PlannedLine&) const = default;
};

inline void PrintTo(const PlannedLine& l, std::ostream* os) {
    *os << std::hex << "{\"" << l.piece1 << "\" " << l.colour1 << ", \"" << l.piece2 << "\" " << l.colour2
        << ", \"" << l.piece3 << "\" " << l.colour3 << ", \"" << l.piece4 << "\" " << l.colour4 << ", kind "
        << l.displayKind << "}" << std::dec;
}

inline char colourLetter(Colour colour) {
    switch (colour) {
        case clBlack:
            return 'K';
        case clRed:
            return 'R';
        case clGreen:
            return 'G';
        case clBlue:
            return 'B';
        case clOlive:
            return 'O';
    }
    return '?';
}

// A line as "piece@colour | ... | display kind", colours as letters (K, R, G, B, O).
inline std::string textOf(const PlannedLine& l) {
    std::string text;
    for (const auto& [piece, colour] : {std::pair{&l.piece1, l.colour1}, std::pair{&l.piece2, l.colour2},
                                        std::pair{&l.piece3, l.colour3}, std::pair{&l.piece4, l.colour4}})
        text += *piece + '@' + colourLetter(colour) + " | ";
    return text + std::to_string(l.displayKind);
}

struct RecordingView : PlanView {
    std::vector<PlannedLine> lines;
    const ActionLists* lists = nullptr;
    std::vector<std::pair<int, int>> countsBefore;  // (list 1, list 3) as each line was shown

    void showPlannedAction(const std::string& p1, Colour c1, const std::string& p2, Colour c2,
                           const std::string& p3, Colour c3, const std::string& p4, Colour c4,
                           int displayKind) override {
        lines.push_back({p1, c1, p2, c2, p3, c3, p4, c4, displayKind});
        if (lists) countsBefore.emplace_back(countOf(lists->actList1), countOf(lists->actList3));
    }
    // Every line as textOf writes it.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const PlannedLine& line : lines)
            out.push_back(textOf(line));
        return out;
    }
};

}  // namespace fopa::test
