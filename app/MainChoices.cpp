// The choice model's handlers: recap updates of the rule groups and the interlocks of the duplicate
// criteria.
#include <QCheckBox>
#include <QLabel>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowControls.h"
#include "engine/Catalogue.h"
#include "widgets/RadioGroup.h"

void TF::wireChoiceModel() {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        connect(groups_[i].radio, &RadioGroup::clicked, this, [this, i] { rgClick(i); });
    refreshRecaps();
    // toggled, not clicked: a box set by another interlock or by a profile load runs its own rule too.
    const std::pair<QCheckBox*, void (TF::*)()> interlocks[] = {
        {cbDblNom_, &TF::cbDblNomClick},       {cbDblNomDiff_, &TF::cbDblNomDiffClick},
        {cbDblRep_, &TF::cbDblRepClick},       {cbDblRepDiff_, &TF::cbDblRepDiffClick},
        {cbDblTaille_, &TF::cbDblTailleClick}, {cbDblMD5_, &TF::cbDblMD5Click},
    };
    for (const auto& [box, handler] : interlocks)
        connect(box, &QCheckBox::toggled, this, handler);
}

const fopa::Choices& TF::choices() const {
    return *controls_;
}

void TF::rgClick(std::size_t group) {
    if (group >= groups_.size()) return;
    const RadioGroup* radio = groups_[group].radio;
    // Nothing selected (a profile may hold an index out of range) shows nothing.
    groups_[group].recap->setText(radio->items().value(radio->itemIndex()));
}

void TF::refreshRecaps() {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        rgClick(i);
}

// The rules are the catalogue's, the same for the console's controls.
void TF::applyInterlocks(const char* box) {
    const bool state = controls_->checked(box);
    for (const fopa::catalogue::Interlock& rule : fopa::catalogue::interlocks())
        if (rule.box == box && rule.when == state) controls_->setChecked(std::string(rule.other), rule.then);
}

void TF::cbDblNomClick() {
    applyInterlocks("cbDblNom");
}
void TF::cbDblNomDiffClick() {
    applyInterlocks("cbDblNomDiff");
}
void TF::cbDblRepClick() {
    applyInterlocks("cbDblRep");
}
void TF::cbDblRepDiffClick() {
    applyInterlocks("cbDblRepDiff");
}
void TF::cbDblTailleClick() {
    applyInterlocks("cbDblTaille");
}
void TF::cbDblMD5Click() {
    applyInterlocks("cbDblMD5");
}
