// The choice model's handlers: recap updates of the rule groups and the interlocks of the duplicate
// criteria.
#include <QCheckBox>
#include <QLabel>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowChoices.h"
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
    return *choices_;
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

void TF::cbDblNomClick() {
    if (cbDblNom_->isChecked()) cbDblNomDiff_->setChecked(false);
}

void TF::cbDblNomDiffClick() {
    if (cbDblNomDiff_->isChecked()) cbDblNom_->setChecked(false);
}

void TF::cbDblRepClick() {
    if (cbDblRep_->isChecked()) cbDblRepDiff_->setChecked(false);
}

void TF::cbDblRepDiffClick() {
    if (cbDblRepDiff_->isChecked()) cbDblRep_->setChecked(false);
}

// A digest is compared only between files of the same size.
void TF::cbDblTailleClick() {
    if (!cbDblTaille_->isChecked()) cbDblMD5_->setChecked(false);
}

void TF::cbDblMD5Click() {
    if (cbDblMD5_->isChecked()) cbDblTaille_->setChecked(true);
}
