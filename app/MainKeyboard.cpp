// The keyboard: a shortcut for each page and for quitting, F5 to scan both sides again, the buttons' keys,
// mnemonics on every page, and a Tab order that follows each page's reading order and goes round the tool
// bar and the page on screen. Names for assistive technology are given once every control exists.
#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

#include "app/HomePage.h"
#include "app/KeyboardShortcuts.h"
#include "app/Main.h"
#include "app/ReaderNames.h"
#include "widgets/AccessibleNames.h"
#include "widgets/KeyboardReach.h"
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
    wireButtonShortcuts(*this);
    for (QWidget* page : pages_)
        giveMnemonics(page);
    // The tool bar first, then the pages.
    orderTabsByReading(this);
    // Names read captions, hence after the mnemonics, which change them.
    nameUnlabelledControls(*this);
    nameControlsForReaders(this);
}

bool TF::focusNextPrevChild(bool next) {
    return cycleFocus(ToolBar1_, PageControl0_->currentWidget(), next) || QWidget::focusNextPrevChild(next);
}
