/*
 * Answers the logic's questions about the window by control name. The constructor walks the widget
 * tree once and keeps one map per kind of control; each query then looks up the pointer and asks
 * the widget for its current state. The pointers are not owned, so the window must outlive this
 * object, and controls added later are not found.
 */
#include "app/WindowChoices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

#include "widgets/RadioGroup.h"

namespace {

// Searches all levels below the window. emplace keeps the first control when two of a kind share a
// name.
template <typename Control>
std::unordered_map<std::string, const Control*> byName(const QWidget& window) {
    std::unordered_map<std::string, const Control*> found;
    for (const Control* control : window.findChildren<Control*>())
        if (!control->objectName().isEmpty()) found.emplace(control->objectName().toStdString(), control);
    return found;
}

template <typename Control>
const Control* lookUp(const std::unordered_map<std::string, const Control*>& controls,
                      const std::string& name) {
    const auto found = controls.find(name);
    return found == controls.end() ? nullptr : found->second;
}

}  // namespace

WindowChoices::WindowChoices(const QWidget& window)
    : groups_(byName<RadioGroup>(window)),
      edits_(byName<QLineEdit>(window)),
      boxes_(byName<QCheckBox>(window)) {}

int WindowChoices::itemIndex(const std::string& group) const {
    const RadioGroup* radio = lookUp(groups_, group);
    return radio ? radio->itemIndex() : -1;
}

std::string WindowChoices::text(const std::string& edit) const {
    const QLineEdit* line = lookUp(edits_, edit);
    return line ? line->text().toStdString() : std::string();
}

bool WindowChoices::checked(const std::string& box) const {
    const QCheckBox* check = lookUp(boxes_, box);
    // The null test comes first, so an unknown box is never dereferenced.
    return check && check->isChecked();
}
