// Pages [2] Dossiers and [3] Fichiers: the rule groups of the choice model, their target directories and the
// duplicate criteria with their interlocks. The engine reads them through the Controls port; each group's
// recap label, on page [4], follows the item selected.
#pragma once

#include <QObject>
#include <array>
#include <string_view>

#include "app/Controls.h"
#include "engine/RuleGroups.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ClickableImage;
class DirField;
class RadioGroup;
namespace fopa {
class Controls;
}
struct OneSidedHalf;

// A target directory of a rule group: RAB for AB, RAC for AC, RB for BB, ...
struct TargetDir {
    std::string_view group;       // "AB"
    std::string_view promptName;  // name in the browse prompt: "RAB"; "RD" for DB
    QGroupBox* box = nullptr;
    QLineEdit* path = nullptr;            // edDossierAB
    ClickableImage* indicator = nullptr;  // imgRAB
    QPushButton* browse = nullptr;        // btParcoursRAB
    QPushButton* explore = nullptr;       // btExploreRAB
    DirField* field = nullptr;
};

// A rule group of the choice model: its radio group rgXY and the recap label lbRecapXY on page [4].
struct RuleGroup {
    std::string_view code;  // "AA"
    RadioGroup* radio = nullptr;
    QLabel* letters = nullptr;  // the large "AA" beside the radio group
    QLabel* recap = nullptr;
};

using RuleGroups = std::array<RuleGroup, fopa::rules::kGroupCount>;

class ChoicePages final : public QObject {
public:
    // Builds the controls of pages [2] and [3]; dialogs show over `window`.
    ChoicePages(QWidget& window, QWidget* directoriesPage, QWidget* filesPage);

    // The groups, for page [4] to give each its recap label.
    RuleGroups& groups() { return groups_; }
    // "Suivant ->": the window shows page [4].
    QPushButton* nextButton() const { return btFicSuiv_; }
    // lbRepR1 and lbRepR2: the last scanned directories, which a scan names.
    QLabel* lastScannedLabel(int side) const { return lastScanned_[std::size_t(side)]; }

    // `controls` reads and sets the boxes the interlocks tie together.
    void wire(fopa::Controls& controls, const ui::ValidityPictures& pictures);
    // The state at creation: the first sub-pages in front, the validity indicators.
    void start();
    // Every recap label from its group, as after a profile load.
    void refreshRecaps();
    // Only a scan decides whether R1 and R2 are one directory: the box is enabled then.
    void sameDirectory(bool same);

private:
    void buildTargetDir(QWidget* page, std::size_t index, const QRect& geometry);
    void buildRuleGroupsTS21();
    void buildRuleGroupsTS22();
    void buildOneSidedHalf(QWidget* page, const OneSidedHalf& half);
    void buildRuleGroupsTS31();
    void buildRuleGroupsTS32();
    void buildRuleGroupsTS34();
    void buildRuleGroupsTS35();
    // The radio group of rule group `index`, as high as its items need, with its large two-letter label to
    // its left: placed with its top at `top`, or with its bottom just above a target box.
    void buildRuleGroup(QWidget* page, std::size_t index, int x, int top, int columns = 1);
    void buildRuleGroupAboveTarget(QWidget* page, std::size_t index, int x);
    RadioGroup* makeRuleGroup(QWidget* page, std::size_t index, int x, int columns);
    void placeRuleGroup(std::size_t index, int top);
    void buildCriteria();
    // The recap label of the group takes the text of its selected item.
    void showRecap(std::size_t group);
    void applyInterlocks(const char* box);

    QWidget& window_;
    fopa::Controls* controls_ = nullptr;

    QTabWidget* PageControl2_ = nullptr;
    QWidget* TS21_ = nullptr;
    QWidget* TS22_ = nullptr;
    QTabWidget* PageControl3_ = nullptr;
    QWidget* TS31_ = nullptr;
    QWidget* TS32_ = nullptr;
    QWidget* TS34_ = nullptr;
    QWidget* TS35_ = nullptr;
    RuleGroups groups_;
    QGroupBox* gbDoublons_ = nullptr;
    QCheckBox* cbDblNom_ = nullptr;
    QCheckBox* cbDblNomDiff_ = nullptr;
    QCheckBox* cbDblRep_ = nullptr;
    QCheckBox* cbDblRepDiff_ = nullptr;
    QCheckBox* cbDblTaille_ = nullptr;
    QCheckBox* cbDblDate_ = nullptr;
    QCheckBox* cbR1R2id_ = nullptr;
    QCheckBox* cbDblMD5_ = nullptr;
    QCheckBox* cbMD5Cache_ = nullptr;
    QLabel* lbDescMD5_ = nullptr;
    QPushButton* btFicAide_ = nullptr;
    QPushButton* btFicSuiv_ = nullptr;
    std::array<TargetDir, 10> targets_;
    std::array<QLabel*, 2> lastScanned_{};  // lbRepR1, lbRepR2
};
