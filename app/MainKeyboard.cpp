// The keyboard: a shortcut for each page and for quitting, F5 to scan both sides again, and a Tab order
// that follows each page's reading order.
#include <QKeySequence>
#include <QShortcut>

#include "app/HomePage.h"
#include "app/Main.h"
#include "widgets/TabOrder.h"

void TF::wireKeyboard() {
    static constexpr std::array<void (TF::*)(), kPageCount> kPages = {
        &TF::tb1Click, &TF::tb2Click, &TF::tb3Click, &TF::tb4Click,
        &TF::tb5Click, &TF::tb6Click, &TF::tb7Click,
    };
    for (int i = 0; i < kPageCount; ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        shortcut->setObjectName(QStringLiteral("scPage%1").arg(i + 1));
        connect(shortcut, &QShortcut::activated, this, kPages[std::size_t(i)]);
    }
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &TF::tb8Click);
    // Each side as its OK button scans it: refused while something rebuilds that side.
    auto* rescan = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(rescan, &QShortcut::activated, this, [this] {
        home_->scanIfFree(fopa::Side::R1);
        home_->scanIfFree(fopa::Side::R2);
    });
    // The tool bar first, then the pages.
    orderTabsByReading(this);
}
