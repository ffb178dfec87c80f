/*
 * Gives controls an accessible name from a fixed table that pairs object names with French
 * descriptions. The window's controls must already exist and carry their object names when the
 * function runs, since it looks each one up once and does not watch for later ones.
 */
#include "app/ReaderNames.h"

#include <QWidget>

namespace {

// `control` must equal the object name exactly, including case, and is read as Latin-1; `name`
// holds accented text and is read as UTF-8.
struct ReaderName {
    const char* control;  // object name
    const char* name;
};

// Views, bars and fields whose meaning a sighted reader takes from where they sit, and the buttons whose
// one word says what they act on only to one who sees where they are.
constexpr ReaderName kNames[] = {
    {"PageControl0", "Pages"},
    {"btOKR1", "OK : analyser R1"},
    {"btOKR2", "OK : analyser R2"},
    {"btImportR1", "Importer le listing de R1"},
    {"btImportR2", "Importer le listing de R2"},
    {"btExportProfil", "Exporter le profil"},
    {"btImportProfil", "Importer le profil"},
    {"pbExport", "Progression de l'exportation du listing"},
    {"reRep", "Actions prévues sur les répertoires"},
    {"reFic", "Actions prévues sur les fichiers"},
    {"pbA", "Progression : répertoires identiques"},
    {"pbB", "Progression : répertoires dans R1 mais pas dans R2"},
    {"pbC", "Progression : répertoires dans R2 mais pas dans R1"},
    {"pbD", "Progression : fichiers identiques"},
    {"pbE", "Progression : fichiers dans R1 mais pas dans R2"},
    {"pbF", "Progression : fichiers dans R2 mais pas dans R1"},
    {"pbG", "Progression : fichiers de même nom"},
    {"Memo1", "Lignes de commande des actions [1]"},
    {"Memo2", "Lignes de commande des actions [2]"},
    {"Memo3", "Lignes de commande des actions [3]"},
    {"edBAT1", "Script des actions [1]"},
    {"edBAT2", "Script des actions [2]"},
    {"edBAT3", "Script des actions [3]"},
    {"btBAT1", "Executer les actions [1]"},
    {"btBAT2", "Executer les actions [2]"},
    {"btBAT3", "Executer les actions [3]"},
    {"btBATEdit1", "Exporter le script des actions [1]"},
    {"btBATEdit2", "Exporter le script des actions [2]"},
    {"btBATEdit3", "Exporter le script des actions [3]"},
    {"pbRes", "Progression de l'exécution"},
    {"memoResOK", "Opérations réussies"},
    {"memoResBAD", "Opérations en échec"},
    {"edLogOk", "Journal des opérations réussies"},
    {"edLogBAD", "Journal des opérations en échec"},
    {"btExportActOK", "Exporter le journal des opérations réussies"},
    {"btExportActFail", "Exporter le journal des opérations en échec"},
};

}  // namespace

// findChild() searches all levels below the window, so the tab a control sits on does not matter.
// An entry with no match is skipped silently: were Memo2 renamed where it is built, it would
// simply lose "Lignes de commande des actions [2]". Running this again sets the same names.
void nameUnlabelledControls(QWidget& window) {
    for (const ReaderName& entry : kNames)
        if (auto* control = window.findChild<QWidget*>(QString::fromLatin1(entry.control)))
            control->setAccessibleName(QString::fromUtf8(entry.name));
}
