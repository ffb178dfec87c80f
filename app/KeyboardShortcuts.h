// The window's shortcuts in one table: what the keys do, and the "Raccourcis" section of the help page that
// lists them.
#pragma once

#include <QString>

class QWidget;

// Buttons the keys press, from any page: "Lancer Recherche", the three executions and "Tout Executer". A key
// does what a click does, and nothing while the button is disabled.
void wireButtonShortcuts(QWidget& window);

// Every key of the window, one line each, under the section's title.
QString shortcutsHelp();
