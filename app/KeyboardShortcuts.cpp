#include "app/KeyboardShortcuts.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QStringList>

namespace {

struct ButtonKey {
    QKeyCombination keys;
    const char* button;  // object name
    const char* help;
};

// F5 (scan R1 and R2 again) is wired with the pages' shortcuts; these press a button.
constexpr ButtonKey kButtonKeys[] = {
    {QKeyCombination(Qt::Key_F9), "btRechRepFic", "Lancer Recherche"},
    {QKeyCombination(Qt::Key_F6), "btBAT1", "Executer [1]"},
    {QKeyCombination(Qt::Key_F7), "btBAT2", "Executer [2]"},
    {QKeyCombination(Qt::Key_F8), "btBAT3", "Executer [3]"},
    {QKeyCombination(Qt::Key_F10), "btBatchAll", "Tout Executer"},
};

struct HelpLine {
    const char* keys;
    const char* help;
};

// The keys wired elsewhere (the window's frame, the standard ones of Qt).
constexpr HelpLine kOtherKeys[] = {
    {"Echap", "Arrêter"},
    {"F5", "analyser R1 et R2"},
    {"Ctrl+1 à Ctrl+7", "les pages"},
    {"Ctrl+Q", "Quitter"},
    {"Tab, Maj+Tab", "contrôle suivant, précédent"},
    {"Alt+lettre soulignée", "bouton ou case"},
    {"flèches, Début, Fin", "lignes d'une liste"},
};

QString keysText(QKeyCombination keys) {
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}

}  // namespace

void wireButtonShortcuts(QWidget& window) {
    for (const ButtonKey& key : kButtonKeys) {
        auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(key.button));
        if (!button) continue;
        auto* shortcut = new QShortcut(QKeySequence(key.keys), &window);
        shortcut->setObjectName(QStringLiteral("sc_") + button->objectName());
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->click();
        });
        button->setToolTip(QStringLiteral("Raccourci : ") + keysText(key.keys));
    }
}

// One paragraph under the title: the page has room for a few lines only.
QString shortcutsHelp() {
    QStringList keys;
    for (const ButtonKey& key : kButtonKeys)
        keys.append(keysText(key.keys) + QStringLiteral(" : ") + QString::fromUtf8(key.help));
    for (const HelpLine& line : kOtherKeys)
        keys.append(QString::fromUtf8(line.keys) + QStringLiteral(" : ") + QString::fromUtf8(line.help));
    return QStringLiteral("___|  RACCOURCIS  |___\r\n\t") + keys.join(QStringLiteral(" ; "));
}
