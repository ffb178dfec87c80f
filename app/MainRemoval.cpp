// Removal of the empty sub-directories below a directory the user types, reported on the results page.
#include <QPushButton>
#include <QTabWidget>

#include "app/Main.h"

void TF::wireRemoval() {
    connect(btDelSubDirEmpty1_, &QPushButton::clicked, this, &TF::btDelSubDirEmpty1Click);
}

void TF::btDelSubDirEmpty1Click() {
    if (busy_.mayStart(Work::RemoveEmptyDirs)) session_->removeEmptyDirectories();
}

// The results page is shown; the tool bar keeps the button of the page the user came from.
void TF::removalStarted() {
    PageControl0_->setCurrentWidget(pages_[5]);
}
