// Names a person understands, for assistive technology: each control is called by what a sighted reader
// sees beside it (its caption, or the label to its left or above), with the side it belongs to (R1 or R2)
// and, where the same words would name several controls, the box or page that tells them apart. Object
// names stay as they are: they are the program's, not the reader's.
#pragma once

#include <QString>
#include <QToolButton>

// Names every control below `root` that takes the focus or shows a state (progress bars, views), unless
// code gave it a name of its own. Run again after controls are added: names it gave are recomputed.
void nameControlsForReaders(QWidget* root);

// The words a label says, as a name: without mnemonic marks, padding blanks, the colon before a value
// ("Filtre :", "Fichiers trouvés : 0") and the hint after a dash. A button's caption loses only its marks,
// blanks and a final colon.
QString readerWords(const QString& caption);

// A button of a tool bar that shows which page is on screen: it reads as a push button that holds a
// pressed state, not as a check box.
class PageButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

// Installs the reading of page buttons; the first call counts, before any page button is read.
void registerAccessibleToolButtons();
