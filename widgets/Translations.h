// Qt's own texts (standard buttons, file dialogs, context menus of edits) and formats (dates and type names
// in the file dialogs) in French, like the rest of the window.
#pragma once

class QCoreApplication;
class QTranslator;

// Makes French the default locale of Qt's formats and installs Qt's French translations on the application
// when the system has them (Debian: qt6-translations-l10n). Returns the translator, owned by the
// application; null when the translations are missing: Qt's texts then stay in English.
QTranslator* installFrenchTranslations(QCoreApplication& application);
