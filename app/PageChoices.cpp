// Pages [2] Dossiers and [3] Fichiers: the sub-pages of the rule groups and their target directories.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/Paths.h"
#include "widgets/DirField.h"

namespace {

// One row of the table that buildTargetDir() turns into controls. `group` is the suffix of their
// object names, `defaultName` the directory name first proposed in the field. The views point at
// string literals, which live as long as the program.
struct TargetEntry {
    std::string_view group, promptName, defaultName, caption;
};

// In the order the creation handler refreshes them; two per sub-page.
constexpr std::array<TargetEntry, 10> kTargets = {{
    {"AB", "RAB", "repAB", "  Répertoire RAB - Croix Rouge pour le créer  "},
    {"AC", "RAC", "repAC", "  Répertoire RAC - Croix Rouge pour le créer  "},
    {"BB", "RB", "repB", "  Répertoire RB - Croix Rouge pour le créer  "},
    {"CB", "RC", "repC", "  Répertoire RC - Croix Rouge pour le créer  "},
    {"DB", "RD", "repDB", "  Répertoire RDB - Croix Rouge pour le créer  "},
    {"DC", "RDC", "repDC", "  Répertoire RDC - Croix Rouge pour le créer  "},
    {"EB", "RE", "repE", "  Répertoire RE - Croix Rouge pour le créer  "},
    {"FB", "RF", "repF", "  Répertoire RF - Croix Rouge pour le créer  "},
    {"GB", "RGb", "repGb", " Répertoire RGb - Croix Rouge pour le créer  "},
    {"GC", "RGc", "repGc", " Répertoire RGc - Croix Rouge pour le créer  "},
}};

// Target boxes sit side by side at the foot of their sub-page; the rule groups fill the space above.
constexpr QRect kLeftTarget(4, 290, 333, 76);
// The left box ends at 4 + 333 = 337, so 5 pixels separate the two; this one ends at 342 + 333 =
// 675. Both reach down to 290 + 76 = 366.
constexpr QRect kRightTarget(342, 290, 333, 76);

}  // namespace

// Builds the sub-pages first, since the target boxes are created as their children, then takes
// entries 0 to 3 of kTargets; buildFilesPage() takes 4 to 9.
void TF::buildDirectoriesPage() {
    QWidget* page = pages_[1];
    buildPageHeader(page, 2,
                    QStringLiteral("Vous trouverez ici les différents choix possibles sur les répertoires."));
    PageControl2_ = ui::pageControl(page, QStringLiteral("PageControl2"), {4, 50, 683, 396});
    TS21_ = ui::page(PageControl2_, QStringLiteral("TS21"), QStringLiteral("R1 = R2"));
    TS22_ = ui::page(PageControl2_, QStringLiteral("TS22"), QStringLiteral("R1 != R2"));
    // The number is the position in kTargets, so the order of that table decides which box lands
    // where: 0 and 1 put AB and AC on TS21_, 2 and 3 put BB and CB on TS22_.
    buildTargetDir(TS21_, 0, kLeftTarget);
    buildTargetDir(TS21_, 1, kRightTarget);
    buildTargetDir(TS22_, 2, kLeftTarget);
    buildTargetDir(TS22_, 3, kRightTarget);
    // What the comparison will work on: the last scanned directories.
    sides_[0].lastScanned = ui::label(page, QStringLiteral("lbRepR1"),
                                      QStringLiteral("Répertoire R1 : Aucun !"), {8, 456, 330, 16});
    // The index is the side less one: sides_[0] belongs to R1 and sides_[1] to R2. HomePage
    // receives the labels in that same order.
    sides_[1].lastScanned = ui::label(page, QStringLiteral("lbRepR2"),
                                      QStringLiteral("Répertoire R2 : Aucun !"), {8, 476, 330, 16});
}

void TF::buildFilesPage() {
    QWidget* page = pages_[2];
    buildPageHeader(page, 3,
                    QStringLiteral("Vous trouverez ici les différents choix possibles sur les fichiers."));
    PageControl3_ = ui::pageControl(page, QStringLiteral("PageControl3"), {4, 50, 683, 396});
    TS31_ = ui::page(PageControl3_, QStringLiteral("TS31"), QStringLiteral("F1 = F2"));
    TS32_ = ui::page(PageControl3_, QStringLiteral("TS32"), QStringLiteral("F1 != F2"));
    TS34_ = ui::page(PageControl3_, QStringLiteral("TS34"), QStringLiteral("F1 = F2"));
    buildTargetDir(TS31_, 4, kLeftTarget);
    buildTargetDir(TS31_, 5, kRightTarget);
    buildTargetDir(TS32_, 6, kLeftTarget);
    buildTargetDir(TS32_, 7, kRightTarget);
    buildTargetDir(TS34_, 8, kLeftTarget);
    // Index 9 is the last of the ten entries: a further target box needs a new row in kTargets
    // first, and room in targets_.
    buildTargetDir(TS34_, 9, kRightTarget);

    // The duplicate criteria; the same-directory box is set by the scans, never by the user.
    gbDoublons_ = ui::groupBox(TS31_, QStringLiteral("gbDoublons"),
                               QStringLiteral("  Qu'est-ce qu'un doublons ?  "), {421, 4, 254, 190});
    // A child of the group box, so its position counts from the corner of gbDoublons_ and not from
    // the sub-page.
    cbR1R2id_ =
        ui::checkBox(gbDoublons_, QStringLiteral("cbR1R2id"),
                     QStringLiteral("Même Répertoire de travail : R1 = R2"), false, {10, 140, 238, 20});
    // Disabling stops the mouse and the keyboard only; setChecked() called from code still changes
    // the box.
    cbR1R2id_->setEnabled(false);

    btFicAide_ = ui::button(page, QStringLiteral("btFicAide"), QStringLiteral("Aide"), {512, 480, 83, 24});
    connect(btFicAide_, &QPushButton::clicked, this, &TF::btFicAideClick);
    btFicSuiv_ =
        ui::button(page, QStringLiteral("btFicSuiv"), QStringLiteral("Suivant ->"), {600, 480, 83, 24});
    // Runs the same handler as the tool bar's [4] button, so both ways to the computation page
    // behave alike.
    connect(btFicSuiv_, &QPushButton::clicked, this, &TF::tb4Click);
}

// Builds one target box and records its controls in targets_. The same `index` selects the row of
// kTargets and the slot of targets_, and is not checked: it must be below 10. Index 4, for
// instance, has group DB and yields gbDossierDB, edDossierDB, imgRDB, btParcoursRDB and
// btExploreRDB.
void TF::buildTargetDir(QWidget* page, std::size_t index, const QRect& geometry) {
    const TargetEntry& entry = kTargets[index];
    TargetDir& target = targets_[index];
    const QString group = ui::qs(entry.group);
    target.group = entry.group;
    target.promptName = entry.promptName;
    target.box = ui::groupBox(page, "gbDossier" + group, ui::qs(entry.caption), geometry);
    // WindowChoices reads edits by object name and returns an empty text for an unknown one, so a
    // changed stem here would fail without any error.
    target.path =
        ui::edit(target.box, "edDossier" + group, ui::qs(inHomeDir(entry.defaultName)), {10, 20, 284, 22});
    target.indicator = ui::indicator(target.box, "imgR" + group, {300, 20});
    // The two buttons end level with the path field: 134 + 78 = 212, then 216 + 78 = 294, which is
    // also 10 + 284.
    target.browse =
        ui::button(target.box, "btParcoursR" + group, QStringLiteral("Parcourir"), {134, 46, 78, 24});
    target.explore =
        ui::button(target.box, "btExploreR" + group, QStringLiteral("Explorer"), {216, 46, 78, 24});
}
