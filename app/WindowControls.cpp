/*
 * Maps the catalogue's control names to live widgets, so the engine can read and set the window by
 * name. The constructor walks the catalogue once and files each widget pointer by kind; the
 * readers and setters then reach it through group, box or edit. The pointers are borrowed, so the
 * window must outlive their use. The profile list sits outside the maps: text and setText turn to
 * it when edit returns null.
 */
#include "app/WindowControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <stdexcept>

#include "app/Controls.h"
#include "engine/Catalogue.h"
#include "widgets/RadioGroup.h"

namespace {

template <typename Widget>
Widget* findNamed(QWidget& window, std::string_view name) {
    // findChild searches all descendants and tests the class as well as the name, so a missing
    // widget and one of another type both end in the exception below.
    auto* found = window.findChild<Widget*>(ui::qs(name));
    if (!found)
        throw std::logic_error("the window has no control \"" + std::string(name) +
                               "\" of the catalogue's kind");
    return found;
}

template <typename Widget>
Widget* lookUp(const std::unordered_map<std::string, Widget*>& controls, const std::string& name) {
    // find rather than operator[], which would insert a null pointer for an unknown name and does
    // not compile on a const map.
    const auto found = controls.find(name);
    if (found == controls.end())
        throw std::logic_error("no control \"" + name + "\" of that kind in the catalogue");
    return found->second;
}

}  // namespace

WindowControls::WindowControls(QWidget& window) {
    using fopa::catalogue::Kind;
    for (const fopa::catalogue::Control& control : fopa::catalogue::controls()) {
        const std::string name(control.name);
        switch (control.kind) {
            case Kind::Check:
                boxes_[name] = findNamed<QCheckBox>(window, name);
                break;
            case Kind::Text:
                edits_[name] = findNamed<QLineEdit>(window, name);
                break;
            case Kind::Choice:
                groups_[name] = findNamed<RadioGroup>(window, name);
                break;
            case Kind::List:
                profiles_ = findNamed<QComboBox>(window, name);
                break;
        }
    }
}

RadioGroup& WindowControls::group(const std::string& name) const {
    return *lookUp(groups_, name);
}

QCheckBox& WindowControls::box(const std::string& name) const {
    return *lookUp(boxes_, name);
}

// nullptr for the profile list, which is read and set by its items.
QLineEdit* WindowControls::edit(const std::string& name) const {
    if (name == "cbProfil") return nullptr;
    return lookUp(edits_, name);
}

int WindowControls::itemIndex(const std::string& name) const {
    return group(name).itemIndex();
}

int WindowControls::itemCount(const std::string& name) const {
    return group(name).count();
}

// The profile list gives the item it shows as selected; a typed text that matches no item selects nothing.
std::string WindowControls::text(const std::string& name) const {
    if (QLineEdit* line = edit(name)) return ui::str(line->text());
    // The text shown can differ from the current item after typing, so the text itself is looked
    // up; findText gives -1 without an exact, case-sensitive match.
    const int index =
        profiles_->findText(profiles_->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return index >= 0 ? ui::str(profiles_->itemText(index)) : std::string();
}

bool WindowControls::checked(const std::string& name) const {
    return box(name).isChecked();
}

void WindowControls::setItemIndex(const std::string& name, int index) {
    group(name).setItemIndex(index);
}

void WindowControls::setText(const std::string& name, const std::string& value) {
    if (QLineEdit* line = edit(name)) return line->setText(ui::qs(value));
    // A value that matches no item also yields -1, so it clears the selection just as an empty one
    // does.
    profiles_->setCurrentIndex(
        value.empty() ? -1
                      : profiles_->findText(ui::qs(value), Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void WindowControls::setChecked(const std::string& name, bool value) {
    box(name).setChecked(value);
}
