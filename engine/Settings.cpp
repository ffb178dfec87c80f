/*
 * Puts typed names on the user's controls: each Box, Edit or RuleGroup value is turned into a
 * control name by catalogue::nameOf, and the Controls port is then asked or told by that name. The
 * larger reads (scan, criteria, rules, targets, run, outputs) are built from the three single
 * ones, checked, text and item. Nothing is cached here, so two reads may differ if a control
 * changed in between.
 */
#include "engine/Settings.h"

#include "engine/Catalogue.h"

namespace fopa {

std::string_view groupCode(RuleGroup group) {
    // The enum value is used unchecked as an index, so RuleGroup and rules::kGroups must keep the
    // same order.
    return rules::kGroups[std::size_t(group)].code;
}

Edit rootOf(Side side) {
    return side == Side::R1 ? Edit::Root1 : Edit::Root2;
}

bool SettingsReader::checked(Box box) const {
    return controls_->checked(catalogue::nameOf(box));
}

std::string SettingsReader::text(Edit edit) const {
    return controls_->text(catalogue::nameOf(edit));
}

int SettingsReader::item(RuleGroup group) const {
    return controls_->itemIndex(catalogue::nameOf(group));
}

ScanSettings SettingsReader::scan(Side side) const {
    const bool r1 = side == Side::R1;
    // The braces fill ScanSettings by position: a field moved in the struct must move here too.
    return {text(rootOf(side)),
            text(r1 ? Edit::Filter1 : Edit::Filter2),
            checked(r1 ? Box::SubDirectories1 : Box::SubDirectories2),
            {text(r1 ? Edit::MinSize1 : Edit::MinSize2), text(r1 ? Edit::MaxSize1 : Edit::MaxSize2),
             text(r1 ? Edit::After1 : Edit::After2), text(r1 ? Edit::Before1 : Edit::Before2)}};
}

Criteria SettingsReader::criteria() const {
    Criteria c;
    c.sameName = checked(Box::SameName);
    c.samePath = checked(Box::SamePath);
    c.sameSize = checked(Box::SameSize);
    c.sameDate = checked(Box::SameDate);
    c.otherName = checked(Box::OtherName);
    c.otherPath = checked(Box::OtherPath);
    c.digest = checked(Box::Digest);
    return c;
}

RuleChoices SettingsReader::rules() const {
    RuleChoices choices;
    // The index itself is cast to the group, so items[i] belongs to the group of value i, which is
    // what RuleChoices::operator[] relies on.
    for (std::size_t i = 0; i < choices.items.size(); ++i)
        choices.items[i] = item(RuleGroup(i));
    return choices;
}

TargetDirectories SettingsReader::targets() const {
    TargetDirectories targets;
    for (std::size_t i = 0; i < kTargetGroups.size(); ++i)
        targets.texts[i] = text(kTargetGroups[i].directory);
    return targets;
}

RunOptions SettingsReader::run() const {
    return {checked(Box::Trash)};
}

OutputFiles SettingsReader::outputs() const {
    return {{text(Edit::Script1), text(Edit::Script2), text(Edit::Script3)},
            text(Edit::LogOk),
            text(Edit::LogBad)};
}

void SettingsWriter::set(Box box, bool checked) {
    controls_->setChecked(catalogue::nameOf(box), checked);
}

void SettingsWriter::set(Edit edit, const std::string& text) {
    controls_->setText(catalogue::nameOf(edit), text);
}

void SettingsWriter::set(RuleGroup group, int item) {
    controls_->setItemIndex(catalogue::nameOf(group), item);
}

int SettingsWriter::itemCount(RuleGroup group) const {
    return controls_->itemCount(catalogue::nameOf(group));
}

}  // namespace fopa
