// Qt's own texts (standard buttons, file dialogs, context menus of edits) in French, like the rest of the
// window.
#pragma once

class QCoreApplication;
class QTranslator;

// Installs Qt's French translations on the application when the system has them (Debian:
// qt6-translations-l10n) and returns the translator, owned by the application. Null when they are missing:
// Qt's texts then stay in English.
QTranslator* installFrenchTranslations(QCoreApplication& application);
