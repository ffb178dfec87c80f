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

// The removals are listed on the results page, shown with its button.
void TF::removalStarted() {
    showToolPage(5);
}
