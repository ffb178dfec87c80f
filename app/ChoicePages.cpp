// Pages [2] Dossiers and [3] Fichiers: the sub-pages of the rule groups and their target directories, the
// recap updates of the groups and the interlocks of the duplicate criteria.
#include "app/ChoicePages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <initializer_list>

#include "core/Ports.h"
#include "engine/Catalogue.h"
#include "engine/Texts.h"
#include "platform/Platform.h"
#include "widgets/Dialogs.h"
#include "widgets/DirField.h"
#include "widgets/RadioGroup.h"

namespace {

// One row per target directory. The group forms the object names, so "AB" gives gbDossierAB and
// edDossierAB; promptName goes into the browse prompt and caption titles the box. The views point
// at string literals, so they stay valid for the whole run.
struct TargetEntry {
    std::string_view group, promptName, caption;
};

// In the order the creation handler refreshes them; two per sub-page.
constexpr std::array<TargetEntry, 10> kTargets = {{
    {"AB", "RAB", "  Répertoire RAB - Croix Rouge pour le créer  "},
    {"AC", "RAC", "  Répertoire RAC - Croix Rouge pour le créer  "},
    {"BB", "RB", "  Répertoire RB - Croix Rouge pour le créer  "},
    {"CB", "RC", "  Répertoire RC - Croix Rouge pour le créer  "},
    {"DB", "RD", "  Répertoire RDB - Croix Rouge pour le créer  "},
    {"DC", "RDC", "  Répertoire RDC - Croix Rouge pour le créer  "},
    {"EB", "RE", "  Répertoire RE - Croix Rouge pour le créer  "},
    {"FB", "RF", "  Répertoire RF - Croix Rouge pour le créer  "},
    {"GB", "RGb", " Répertoire RGb - Croix Rouge pour le créer  "},
    {"GC", "RGc", " Répertoire RGc - Croix Rouge pour le créer  "},
}};

// Target boxes sit side by side at the foot of their sub-page; the rule groups fill the space above, each
// supplementary group just above the box of its target directory.
constexpr QRect kLeftTarget(4, 290, 333, 76);
// The left box ends at 4 + 333 = 337, five pixels before this one starts. Both boxes need the same
// top, because buildRuleGroupAboveTarget takes it from the left box for either column.
constexpr QRect kRightTarget(342, 290, 333, 76);
constexpr int kLeftX = kLeftTarget.x();
constexpr int kRightX = kRightTarget.x();
constexpr int kHalfWidth = kLeftTarget.width();
constexpr int kGap = 4;
constexpr int kRowHeight = 16;

// The large two-letter name sits in a column left of its radio group.
constexpr int kLettersWidth = 40;
// 40 + 4 = 44 pixels go to the letters and their gap, which leaves 333 - 44 = 289 for a one-column
// radio group: letters and group together are exactly as wide as the target box below them.
constexpr int kGroupOffset = kLettersWidth + kGap;
constexpr int kGroupWidth = kHalfWidth - kGroupOffset;

// Indexes into fopa::rules::kGroups.
enum Group : std::size_t { AA, AB, AC, BA, BB, CA, CB, DA, DB, DC, EA, EB, FA, FB, GA, GB, GC, HA, HB, HC };

// A bold "Description :" over its text; returns the bottom of the text.
int buildDescription(QWidget* page, const QString& group, const QString& text, int x, int top, int width) {
    ui::boldLabel(page, "lbDescTitle" + group, QStringLiteral("Description :"), {x, top, width, kRowHeight});
    QLabel* body = ui::wrappedLabel(page, "lbDesc" + group, text, {x, top + kRowHeight, width, kRowHeight});
    // The label starts one row high; heightForWidth then gives the height its text needs once
    // wrapped to this width, so a longer text pushes down whatever the caller places below it.
    body->resize(width, body->heightForWidth(width));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 for the first free one.
    // With top 4, the text starts at 20; if it takes 32 pixels, bottom() is 51 and 52 is returned.
    return body->geometry().bottom() + 1;
}

// "[R1]/sous-rep1/sous-rep2/": the example paths use this platform's separator.
QString examplePath(const char* side, std::initializer_list<const char*> parts, bool trailingSeparator) {
    // fromLatin1 turns each byte into one character, so the side and the parts have to stay plain
    // ASCII; an accented letter in this UTF-8 source would come out as two characters.
    QString path = QString::fromLatin1(side);
    for (const char* part : parts)
        path += QLatin1Char(platform::kSep) + QString::fromLatin1(part);
    // Each part brings its separator before it, so the path ends without one unless asked:
    // directories are shown with it, files such as fichier1.txt without.
    if (trailingSeparator) path += QLatin1Char(platform::kSep);
    return path;
}

struct ExampleLine {
    QString path;
    bool exists;
};

// A bold "Exemple :" beside its paths, each followed by a bold "existe" or "n'existe pas"; returns the
// bottom of the last line.
int buildExample(QWidget* page, const QString& group, const std::array<ExampleLine, 2>& lines, int x,
                 int top) {
    QLabel* title =
        ui::boldLabel(page, "lbExemple" + group, QStringLiteral("Exemple :"), {x, top, 0, kRowHeight});
    // The label is created with no width and then sized to its text, because the paths start right
    // after it. The same is done for each path, whose real right edge places the state beside it.
    title->resize(title->sizeHint().width(), kRowHeight);
    const int pathX = title->geometry().right() + 1 + kGap;
    int y = top;
    for (std::size_t i = 0; i < lines.size(); ++i, y += kRowHeight) {
        // Object names count from 1: group "AA" gives lbExemplePathAA1 and lbExisteAA1 for the
        // first line, and the same names ending in 2 for the second.
        const QString n = group + QString::number(i + 1);
        QLabel* path = ui::label(page, "lbExemplePath" + n, lines[i].path, {pathX, y, 0, kRowHeight});
        path->resize(path->sizeHint().width(), kRowHeight);
        QLabel* state = ui::boldLabel(
            page, "lbExiste" + n, lines[i].exists ? QStringLiteral("existe") : QStringLiteral("n'existe pas"),
            {path->geometry().right() + 1 + kGap, y, 0, kRowHeight});
        state->resize(state->sizeHint().width(), kRowHeight);
    }
    // The loop has already moved y past the last line: from top 56, two lines of 16 pixels return
    // 88.
    return y;
}

}  // namespace

// Half of a sub-page for what exists on one side only (TS22, TS32).
struct OneSidedHalf {
    std::size_t classic, extra;  // the groups, as indexes into fopa::rules::kGroups
    int x;
    const char* description;
    bool inR1;  // what the example shows existing: the R1 path, or the R2 path
    QString exampleR1, exampleR2;
};

// Creates and places the controls, and connects only the help button. The directory fields, the
// recaps and the interlocks work only after wire(), which needs every target box, rule group and
// criterion built here.
ChoicePages::ChoicePages(QWidget& window, QWidget* directoriesPage, QWidget* filesPage) : window_(window) {
    QWidget* page = directoriesPage;
    ui::pageHeader(page, 2,
                   QStringLiteral("Vous trouverez ici les différents choix possibles sur les répertoires."));
    PageControl2_ = ui::pageControl(page, QStringLiteral("PageControl2"), {4, 50, 683, 396});
    TS21_ = ui::page(PageControl2_, QStringLiteral("TS21"), QStringLiteral("R1 = R2"));
    TS22_ = ui::page(PageControl2_, QStringLiteral("TS22"), QStringLiteral("R1 != R2"));
    // The number is a row of kTargets and also the slot filled in targets_: 0 and 1 are AB and AC,
    // 2 and 3 are BB and CB. Each row has to be built once, since wire() and start() go through
    // all ten.
    buildTargetDir(TS21_, 0, kLeftTarget);
    buildTargetDir(TS21_, 1, kRightTarget);
    buildTargetDir(TS22_, 2, kLeftTarget);
    buildTargetDir(TS22_, 3, kRightTarget);
    buildRuleGroupsTS21();
    buildRuleGroupsTS22();
    // What the comparison will work on: the last scanned directories.
    lastScanned_[0] = ui::label(page, QStringLiteral("lbRepR1"), QStringLiteral("Répertoire R1 : Aucun !"),
                                {8, 456, 675, 16});
    lastScanned_[1] = ui::label(page, QStringLiteral("lbRepR2"), QStringLiteral("Répertoire R2 : Aucun !"),
                                {8, 476, 675, 16});

    page = filesPage;
    ui::pageHeader(page, 3,
                   QStringLiteral("Vous trouverez ici les différents choix possibles sur les fichiers."));
    PageControl3_ = ui::pageControl(page, QStringLiteral("PageControl3"), {4, 50, 683, 396});
    TS31_ = ui::page(PageControl3_, QStringLiteral("TS31"), QStringLiteral("F1 = F2"));
    TS32_ = ui::page(PageControl3_, QStringLiteral("TS32"), QStringLiteral("F1 != F2"));
    TS34_ = ui::page(PageControl3_, QStringLiteral("TS34"), QStringLiteral("F1 = F2"));
    TS35_ = ui::page(PageControl3_, QStringLiteral("TS35"), QStringLiteral("Synchronisation"));
    buildTargetDir(TS31_, 4, kLeftTarget);
    buildTargetDir(TS31_, 5, kRightTarget);
    buildTargetDir(TS32_, 6, kLeftTarget);
    buildTargetDir(TS32_, 7, kRightTarget);
    buildTargetDir(TS34_, 8, kLeftTarget);
    buildTargetDir(TS34_, 9, kRightTarget);
    buildRuleGroupsTS31();
    buildRuleGroupsTS32();
    buildRuleGroupsTS34();
    buildRuleGroupsTS35();

    lbDescMD5_ = ui::wrappedLabel(
        page, QStringLiteral("lbDescMD5"),
        QStringLiteral(
            "MD5 est un algorithme infaillible (si on l'utilise avec la taille) et il est très rapide. "
            "Il lit tous les octets des fichiers, donc petit Réseau Local, CPU lent ou CDRom -> "
            "Déconseillé."),
        {8, 448, 675, 30});
    btFicAide_ = ui::button(page, QStringLiteral("btFicAide"), QStringLiteral("Aide"), {512, 480, 83, 24});
    connect(btFicAide_, &QPushButton::clicked, this,
            [this] { Dialogs::message(&window_, ui::qs(fopa::texts::kFilesHelp)); });
    btFicSuiv_ =
        ui::button(page, QStringLiteral("btFicSuiv"), QStringLiteral("Suivant ->"), {600, 480, 83, 24});
}

// ---- the rule groups, sub-page by sub-page

RadioGroup* ChoicePages::makeRuleGroup(QWidget* page, std::size_t index, int x, int columns) {
    // Creates the group at y = 0 with its final size; placeRuleGroup then sets the height on the
    // page. The two steps are separate because a group set above a target box can be placed only
    // once its own height is known.
    const fopa::rules::GroupText& text = fopa::rules::kGroups[index];
    const QString code = ui::qs(text.code);
    auto* radio = new RadioGroup(page);
    radio->setObjectName("rg" + code);
    radio->setTitle(ui::qs(text.caption));
    // Tight rows: fourteen items and a target box share one sub-page.
    auto* grid = static_cast<QGridLayout*>(radio->layout());
    grid->setContentsMargins(8, 1, 8, 3);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(12);
    radio->setColumns(columns);
    QStringList items;
    for (std::string_view item : text.items)
        items.append(ui::qs(item));
    radio->setItems(items);
    // The selection at creation comes from the catalogue, looked up by the control's name, such as
    // "rgAA". It is set after the items, so that the index has an item to refer to.
    radio->setItemIndex(fopa::catalogue::initialIndex(fopa::catalogue::named(ui::str("rg" + code))));
    // One column takes the fixed 289 pixels, to line up with the target box; several columns take
    // the width their items ask for. Both size hints are read after the columns and the items are
    // set, since they depend on them.
    const int width = columns == 1 ? kGroupWidth : radio->sizeHint().width();
    radio->setGeometry(x + kGroupOffset, 0, width, radio->sizeHint().height());

    QLabel* letters = ui::boldLabel(page, "lbGroup" + code, code, {x, 0, kLettersWidth, 30});
    QFont large = letters->font();
    large.setPointSize(18);
    letters->setFont(large);
    // The recap stays null here: page [4] supplies it through groups(), and showRecap uses it
    // without a check.
    groups_[index] = {text.code, radio, letters, nullptr};
    return radio;
}

void ChoicePages::placeRuleGroup(std::size_t index, int top) {
    RuleGroup& group = groups_[index];
    group.radio->move(group.radio->x(), top);
    // Level with the first item, below the caption.
    group.letters->move(group.letters->x(), top + group.radio->contentsRect().top());
}

void ChoicePages::buildRuleGroup(QWidget* page, std::size_t index, int x, int top, int columns) {
    makeRuleGroup(page, index, x, columns);
    placeRuleGroup(index, top);
}

void ChoicePages::buildRuleGroupAboveTarget(QWidget* page, std::size_t index, int x) {
    const RadioGroup* radio = makeRuleGroup(page, index, x, 1);
    // A group 100 pixels high is placed at 290 - 4 - 100 = 186 and ends at 286, which leaves the
    // 4-pixel gap above the target box. A taller group grows upwards, towards what stands above it
    // in the same column.
    placeRuleGroup(index, kLeftTarget.top() - kGap - radio->height());
}

void ChoicePages::buildRuleGroupsTS21() {
    buildRuleGroup(TS21_, AA, kLeftX, kGap);
    buildRuleGroupAboveTarget(TS21_, AB, kLeftX);
    buildRuleGroupAboveTarget(TS21_, AC, kRightX);
    // AA is set out across both columns: its radio group at the top left, its description and
    // example at the top right, above AC. The returned bottom puts the example under the text,
    // however many lines that takes.
    const int bottom = buildDescription(
        TS21_, QStringLiteral("AA"),
        QStringLiteral(
            "Un sous-répertoire de R1 a le même nom et le même chemin qu'un sous répertoire de R2."),
        kRightX, kGap, kHalfWidth);
    buildExample(TS21_, QStringLiteral("AA"),
                 {{{examplePath("[R1]", {"sous-rep1", "sous-rep2"}, true), true},
                   {examplePath("[R2]", {"sous-rep1", "sous-rep2"}, true), true}}},
                 kRightX, bottom + kGap);
}

void ChoicePages::buildRuleGroupsTS22() {
    // Both halves show the same two paths; only the flag for what exists where is reversed between
    // them.
    const QString r1 = examplePath("[R1]", {"sous-rep1", "sous-rep2"}, true);
    const QString r2 = examplePath("[R2]", {"sous-rep1", "sous-rep2"}, true);
    buildOneSidedHalf(TS22_,
                      {BA, BB, kLeftX, "Un sous-répertoire existe dans R1 mais pas dans R2.", true, r1, r2});
    buildOneSidedHalf(
        TS22_, {CA, CB, kRightX, "Un sous-répertoire existe dans R2 mais pas dans R1.", false, r1, r2});
}

// The description of the case, its example with what exists where, the group of classic actions under them
// and the group of supplementary actions above its target directory.
void ChoicePages::buildOneSidedHalf(QWidget* page, const OneSidedHalf& half) {
    // The description and the example labels are named after the classic group, so the two halves
    // of one page get distinct object names.
    const QString code = ui::qs(fopa::rules::kGroups[half.classic].code);
    int bottom = buildDescription(page, code, QString::fromUtf8(half.description), half.x, kGap, kHalfWidth);
    // The R2 line gets the opposite of inR1, so exactly one of the two paths reads "existe".
    bottom = buildExample(page, code, {{{half.exampleR1, half.inR1}, {half.exampleR2, !half.inR1}}}, half.x,
                          bottom + kGap);
    // The classic group is stacked downwards from the example, while the supplementary one is
    // placed upwards from the target box. Nothing checks that they stay apart, so a longer
    // description or more items must still fit between the two.
    buildRuleGroup(page, half.classic, half.x, bottom + kGap);
    buildRuleGroupAboveTarget(page, half.extra, half.x);
}

void ChoicePages::buildRuleGroupsTS31() {
    // The bottom of the description decides where DA starts, so it has to be built first.
    const int bottom = buildDescription(TS31_, QStringLiteral("DA"),
                                        QStringLiteral("On trouve deux doublons."), kLeftX, kGap, kHalfWidth);
    buildRuleGroup(TS31_, DA, kLeftX, bottom + kGap);
    buildRuleGroupAboveTarget(TS31_, DB, kLeftX);
    buildRuleGroupAboveTarget(TS31_, DC, kRightX);
    buildCriteria();
}

void ChoicePages::buildCriteria() {
    // The height is 0 for now; the box gets its real height at the end, once the rows have been
    // counted.
    gbDoublons_ =
        ui::groupBox(TS31_, QStringLiteral("gbDoublons"), QStringLiteral("  Qu'est-ce qu'un doublons ?  "),
                     {kRightX, kGap, kHalfWidth, 0});
    // Each row holds the address of the member that receives its box, so the loop both creates the
    // controls and fills the pointers that wire() uses later. The order of the rows is the order
    // on screen.
    const struct {
        QCheckBox** box;
        const char* name;
        const char* caption;
        bool checked;
    } criteria[] = {
        {&cbDblNom_, "cbDblNom", "Nom Identique", true},
        {&cbDblNomDiff_, "cbDblNomDiff", "Nom Différent", false},
        {&cbDblRep_, "cbDblRep", "Chemin Identique", true},
        {&cbDblRepDiff_, "cbDblRepDiff", "Chemin Différent", false},
        {&cbDblTaille_, "cbDblTaille", "Même Taille", true},
        {&cbDblDate_, "cbDblDate", "Même Date Dernière Modification", true},
        {&cbR1R2id_, "cbR1R2id", "Même Répertoire de travail : R1 = R2", false},
        {&cbDblMD5_, "cbDblMD5", "Même Hash MD5", false},
    };
    constexpr int kCriterionHeight = 18;
    // Rows start below the box's caption, where contentsRect() begins. Eight rows of 18 pixels
    // then take 144, and the final height adds 6 more as a bottom margin.
    const int top = gbDoublons_->contentsRect().top();
    int y = top;
    for (const auto& criterion : criteria) {
        *criterion.box = ui::checkBox(
            gbDoublons_, QString::fromLatin1(criterion.name), QString::fromUtf8(criterion.caption),
            ui::initiallyChecked(criterion.name), {10, y, kHalfWidth - 20, kCriterionHeight});
        y += kCriterionHeight;
    }
    // Beside the digest criterion it serves: the digests of unchanged files kept from one search to the next.
    const int half = kHalfWidth / 2;
    // The digest box was created 313 pixels wide like the others and would lie under the cache
    // box. With half = 166, it is cut to 156 and ends at 166, where the cache box starts on the
    // same row and runs to 322.
    cbDblMD5_->resize(half - 10, kCriterionHeight);
    cbMD5Cache_ =
        ui::checkBox(gbDoublons_, QStringLiteral("cbMD5Cache"), QStringLiteral("Garder en cache"),
                     ui::initiallyChecked("cbMD5Cache"), {half, cbDblMD5_->y(), half - 10, kCriterionHeight});
    gbDoublons_->resize(kHalfWidth, y + 6);
    // Set by the scans, never by the user.
    cbR1R2id_->setEnabled(false);
}

void ChoicePages::buildRuleGroupsTS32() {
    const QString r1 = examplePath("[R1]", {"sous-rep1", "fichier1.txt"}, false);
    const QString r2 = examplePath("[R2]", {"sous-rep1", "fichier2.txt"}, false);
    buildOneSidedHalf(TS32_, {EA, EB, kLeftX, "Un fichier F existe dans R1 mais pas dans R2.", true, r1, r2});
    buildOneSidedHalf(
        TS32_, {FA, FB, kRightX, "Un fichier F n'existe pas dans R1 mais existe dans R2.", false, r1, r2});
}

void ChoicePages::buildRuleGroupsTS34() {
    // Fourteen items in two columns across most of the width; the descriptions take the rest.
    buildRuleGroup(TS34_, GA, kLeftX, kGap, 2);
    // GB and GC sit under the two-column GA, so its height and theirs share the space above the
    // target boxes.
    buildRuleGroupAboveTarget(TS34_, GB, kLeftX);
    buildRuleGroupAboveTarget(TS34_, GC, kRightX);
    // The text column starts 8 pixels after GA and runs to the right edge of the right target box,
    // at 675. If GA's last pixel column is 399, x is 408 and the width 267. GA must already be
    // built, since its width comes from its items.
    const int x = groups_[GA].radio->geometry().right() + 1 + 2 * kGap;
    const int width = kRightTarget.right() + 1 - x;
    const int bottom =
        buildDescription(TS34_, QStringLiteral("GA"),
                         QStringLiteral("Fichier F1 identique à F2 (même nom et chemin)"), x, kGap, width);
    buildDescription(
        TS34_, QStringLiteral("GB"),
        QStringLiteral("Fichier F1 identique à F2 (même nom et chemin) Actions Supplémentaires."), x,
        bottom + kGap, width);
}

// Two-way synchronisation: the box that keeps the last one, the limit of the deletions it may carry over,
// and the groups of what changed since.
void ChoicePages::buildRuleGroupsTS35() {
    // The pointers returned for this box and for the limit field are not kept; this class knows
    // them only by the object names given here.
    ui::checkBox(TS35_, QStringLiteral("cbSynchro"),
                 QStringLiteral("Se souvenir de la dernière synchronisation"),
                 ui::initiallyChecked("cbSynchro"), {kLeftX, kGap, kHalfWidth, kRowHeight + 2});
    // The label ends at 342 + 273 = 615 and the field takes the last 56 pixels of the column, from
    // 619 to 675.
    ui::label(TS35_, QStringLiteral("lbLimiteSuppr"), QStringLiteral("Suppressions reportées au plus (%) :"),
              {kRightX, kGap, kHalfWidth - 60, kRowHeight + 2});
    ui::edit(TS35_, QStringLiteral("edLimiteSuppr"), ui::initialText("edLimiteSuppr"),
             {kRightX + kHalfWidth - 56, kGap, 56, 22});
    // The groups start at 34, clear of the limit field, which ends at 26.
    const int top = kGap + 30;
    buildRuleGroup(TS35_, HA, kLeftX, top);
    buildRuleGroup(TS35_, HB, kRightX, top);
    // HC goes under HA and the description under HB, each from the bottom of the group above, so
    // those two have to be placed first.
    buildRuleGroup(TS35_, HC, kLeftX, groups_[HA].radio->geometry().bottom() + 1 + kGap);
    buildDescription(
        TS35_, QStringLiteral("HA"),
        QStringLiteral("HA : supprimé d'un côté depuis la dernière synchronisation, inchangé de "
                       "l'autre. HB : modifié des deux côtés. HC : modifié d'un côté, supprimé de "
                       "l'autre. Un conflit non résolu est toujours montré."),
        kRightX, groups_[HB].radio->geometry().bottom() + 1 + kGap, kHalfWidth);
}

void ChoicePages::buildTargetDir(QWidget* page, std::size_t index, const QRect& geometry) {
    const TargetEntry& entry = kTargets[index];
    TargetDir& target = targets_[index];
    const QString group = ui::qs(entry.group);
    target.group = entry.group;
    target.promptName = entry.promptName;
    target.box = ui::groupBox(page, "gbDossier" + group, ui::qs(entry.caption), geometry);
    // The starting path is looked up by the control's own name, so the name given here and the one
    // the lookup knows must agree.
    target.path = ui::edit(target.box, "edDossier" + group, ui::initialText(ui::str("edDossier" + group)),
                           {10, 20, 284, 22});
    target.indicator = ui::indicator(target.box, "imgR" + group, {300, 20});
    // The two buttons end at 216 + 78 = 294, level with the right end of the path field; the
    // indicator stands just after it. The field that makes them work is created later, in wire().
    target.browse =
        ui::button(target.box, "btParcoursR" + group, QStringLiteral("Parcourir"), {134, 46, 78, 24});
    target.explore =
        ui::button(target.box, "btExploreR" + group, QStringLiteral("Explorer"), {216, 46, 78, 24});
}

// ---- wiring, recaps and interlocks

void ChoicePages::wire(fopa::Controls& controls, const ui::ValidityPictures& pictures) {
    // Stored before any interlock is connected, because applyInterlocks uses it at the first
    // toggle. Only the address is kept, so the controls must outlive their use by this page.
    controls_ = &controls;
    for (TargetDir& dir : targets_)
        dir.field = ui::dirField(
            &window_, dir.path, dir.indicator, dir.browse, dir.explore,
            QStringLiteral("Sélectionnez le répertoire [%1] :").arg(ui::qs(dir.promptName)), pictures);
    // The index is captured by value: each group's handler keeps its own number after the loop has
    // ended.
    for (std::size_t i = 0; i < groups_.size(); ++i)
        connect(groups_[i].radio, &RadioGroup::clicked, this, [this, i] { showRecap(i); });
    // Every group needs its recap label by now, so page [4] has to hand them out before wire() is
    // called.
    refreshRecaps();
    // toggled, not clicked: a box set by another interlock or by a profile load runs its own rule too.
    const std::pair<QCheckBox*, const char*> interlocks[] = {
        {cbDblNom_, "cbDblNom"},         {cbDblNomDiff_, "cbDblNomDiff"}, {cbDblRep_, "cbDblRep"},
        {cbDblRepDiff_, "cbDblRepDiff"}, {cbDblTaille_, "cbDblTaille"},   {cbDblMD5_, "cbDblMD5"},
    };
    // The name = name capture makes a plain copy, since a structured binding cannot be captured
    // directly before C++20. It points at a string literal, so it stays valid after the local
    // table is gone.
    for (const auto& [box, name] : interlocks)
        connect(box, &QCheckBox::toggled, this, [this, name = name] { applyInterlocks(name); });
}

// Call it after wire(): the fields refreshed here are null until then.
void ChoicePages::start() {
    PageControl2_->setCurrentWidget(TS21_);
    PageControl3_->setCurrentWidget(TS31_);
    for (TargetDir& dir : targets_)
        dir.field->refresh();
}

void ChoicePages::showRecap(std::size_t group) {
    const RadioGroup* radio = groups_[group].radio;
    // Nothing selected (a profile may hold an index out of range) shows nothing.
    groups_[group].recap->setText(radio->items().value(radio->itemIndex()));
}

void ChoicePages::refreshRecaps() {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        showRecap(i);
}

// The rules are the catalogue's, the same for the console's controls.
void ChoicePages::applyInterlocks(const char* box) {
    // The state is read once, before any rule runs. Setting another box can trigger that box's own
    // interlocks in the middle of the loop, but the rules left here still go by the state that
    // started it. toggled is emitted only on a real change, so a box already in the wanted state
    // does not continue the chain.
    const bool state = controls_->checked(box);
    for (const fopa::catalogue::Interlock& rule : fopa::catalogue::interlocks())
        if (rule.box == box && rule.when == state) controls_->setChecked(std::string(rule.other), rule.then);
}

void ChoicePages::sameDirectory(bool same) {
    // Only the enabled state changes here; the box stays checked or unchecked as it was.
    cbR1R2id_->setEnabled(same);
}
