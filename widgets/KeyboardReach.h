// The keyboard reaches every control: Tab goes round the tool bar and the page on screen, and each page's
// buttons and check boxes have letters of their own for Alt.
#pragma once

#include <QList>
#include <QString>

class QWidget;

// The Tab stops of `scope` a person can reach now (shown, enabled, taking Tab), in the focus chain's order.
QList<QWidget*> tabStopsIn(QWidget* scope);

// Moves the focus to the next (or previous) Tab stop of the bar and then of the page, round: from the
// page's last control to the bar's first, from the bar's last to the page's first. Returns false, moving
// nothing, when the focus is in neither.
bool cycleFocus(QWidget* bar, QWidget* page, bool next);

// Gives a mnemonic to every push button and check box of `page` that has none, so that no two controls on
// screen together share a letter: the controls outside an inner tab widget share theirs with each of its
// pages. Letters are taken first from the starts of words, then from anywhere in the caption.
void giveMnemonics(QWidget* page);

// The mnemonic letter of a caption, lower case; empty when it has none.
QString mnemonicOf(const QString& caption);
