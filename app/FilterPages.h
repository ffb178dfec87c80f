// The two sub-pages of page [1] that go with the filters: "Exclus", what each side's last scan left out
// and the rule that left each entry out, and "Bornes", the sizes and dates each side's scan keeps to.
#pragma once

#include <array>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/TabMain.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class LineView;

class FilterPages {
public:
    // Adds the sub-pages to page [1]'s page control.
    explicit FilterPages(QTabWidget* pages);

    void scanStarted(fopa::Side side);
    // The count by rule always; the entries when the side's listing is shown.
    void scanEnded(fopa::Side side, const fopa::LeftOutList& leftOut, bool withEntries, fopa::Pump& pump);
    QWidget* leftOutPage() const { return leftOutPage_; }

private:
    struct Side {
        QLabel* count = nullptr;             // lbExclus1
        LineView* entries = nullptr;         // mmExclus1
        std::array<QLineEdit*, 4> bounds{};  // edTailleMin1, edTailleMax1, edApres1, edAvant1
    };
    void buildLeftOut(Side& side, int number);
    void buildBounds(QWidget* page, Side& side, int number);
    Side& sideOf(fopa::Side side) { return sides_[side == fopa::Side::R1 ? 0 : 1]; }

    QWidget* leftOutPage_ = nullptr;
    std::array<Side, 2> sides_;
};
