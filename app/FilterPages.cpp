/*
 * Builds two sub-pages, one showing what each side's scan left out and one holding the size and
 * date bounds typed for each side. Both sides share the pages: each has its own column, and its
 * control names end in 1 or 2. The constructor creates each page before the controls placed on it.
 * During a scan, scanStarted resets the side's count and memo, then scanEnded writes the final
 * count and, if asked, the entries.
 */
#include "app/FilterPages.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "app/Controls.h"
#include "engine/ListingLines.h"
#include "engine/ScanFilter.h"
#include "widgets/LineView.h"

namespace {

// The count line gives way at its end when the rules it names would not fit; the whole is its tool tip.
void showCount(QLabel& label, const QString& text) {
    // The cut is worked out from the label's width at this moment, so the text must be set again
    // if the label is ever resized.
    label.setText(label.fontMetrics().elidedText(text, Qt::ElideRight, label.width()));
    label.setToolTip(text);
}

}  // namespace

FilterPages::FilterPages(QTabWidget* pages) {
    leftOutPage_ = ui::page(pages, QStringLiteral("TS14"), QStringLiteral("Exclus"));
    QWidget* boundsPage = ui::page(pages, QStringLiteral("TS15"), QStringLiteral("Bornes"));
    // The number is 1-based for names and captions, while the array is 0-based: number 2 fills
    // sides_[1] and names its controls with a final 2.
    for (int number = 1; number <= 2; ++number) {
        buildLeftOut(sides_[number - 1], number);
        buildBounds(boundsPage, sides_[number - 1], number);
    }
    ui::wrappedLabel(boundsPage, QStringLiteral("lbBornesAide"),
                     ui::qs("Laissez un champ vide pour ne pas borner. Tailles : 500, 10k, 2M, 1,5 Go "
                            "(k = 1024 octets). Dates : 2025-01-31, 31/01/2025 ou 2025-01-31 14:30, ou un "
                            "nombre de jours : « Modifié après : 30j » garde les fichiers des 30 derniers "
                            "jours. Un fichier laissé de côté par une borne figure dans « Exclus », et n'est "
                            "jamais tenu pour absent de ce côté."),
                     {6, 170, 666, 64});
}

void FilterPages::buildLeftOut(Side& side, int number) {
    const QString n = QString::number(number);
    const int left = number == 1 ? 6 : 342;
    // An empty list gives the starting text, the same one scanStarted puts back before each scan.
    side.count =
        ui::label(leftOutPage_, "lbExclus" + n, ui::qs(fopa::leftOutCountText({})), {left, 6, 330, 16});
    side.entries =
        ui::memo(leftOutPage_, "mmExclus" + n,
                 {QStringLiteral("Les exclus de R%1 s'afficheront ici !").arg(n)}, {left, 24, 330, 334});
}

void FilterPages::buildBounds(QWidget* page, Side& side, int number) {
    const QString n = QString::number(number);
    auto* box = ui::groupBox(page, "GBBornes" + n, QStringLiteral("  Bornes [R%1]  ").arg(n),
                             {number == 1 ? 4 : 342, 4, 333, 160});
    struct Row {
        const char* name;
        const char* caption;
    };
    static constexpr std::array<Row, 4> kRows = {{
        {"edTailleMin", "Taille min :"},
        {"edTailleMax", "Taille max :"},
        {"edApres", "Modifié après :"},
        {"edAvant", "Modifié avant :"},
    }};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Rows are 32 apart: tops at 24, 56, 88 and 120, so the last edit ends at 142, inside the
        // box's height of 160.
        const int top = 24 + int(i) * 32;
        // The full name is also the key of the initial text. The label swaps the "ed" prefix for
        // "lb": edTailleMin1 gives lbTailleMin1.
        const QString name = QString::fromLatin1(kRows[i].name) + n;
        ui::label(box, "lb" + name.mid(2), ui::qs(kRows[i].caption), {10, top + 3, 110, 16});
        side.bounds[i] = ui::edit(box, name, ui::initialText(ui::str(name)), {124, top, 196, 22});
    }
}

void FilterPages::scanStarted(fopa::Side side) {
    Side& controls = sideOf(side);
    showCount(*controls.count, ui::qs(fopa::leftOutCountText({})));
    // scanEnded only appends, so without this the entries of two scans would pile up. It also
    // leaves the memo empty when the entries are not asked for.
    controls.entries->clear();
}

void FilterPages::scanEnded(fopa::Side side, const fopa::LeftOutList& leftOut, bool withEntries,
                            fopa::Pump& pump) {
    Side& controls = sideOf(side);
    showCount(*controls.count, ui::qs(fopa::leftOutCountText(leftOut)));
    if (!withEntries) return;
    fopa::eachListingLine(
        leftOut, [&controls](const std::string& line) { controls.entries->appendLine(ui::qs(line)); }, pump);
}
