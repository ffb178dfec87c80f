// Qt's own texts (standard buttons, file dialogs, context menus of edits) in French, like the rest of the
// window.
#pragma once

class QCoreApplication;

// Installs Qt's French translations on the application when the system has them (Debian:
// qt6-translations-l10n). False when they are missing: Qt's texts then stay in English.
bool installFrenchTranslations(QCoreApplication& application);
