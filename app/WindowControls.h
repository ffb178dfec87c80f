// The controls of the catalogue as the engine reads and sets them: the window's own check boxes, edits,
// rule groups and profile list, found by their names once and read live at every call, so a change made
// while a search pumps applies to what follows. Setting one emits its change signal, so validity
// indicators, recaps and interlocks follow as after a user's change.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Ports.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class RadioGroup;

class WindowControls final : public fopa::Controls {
public:
    // Finds every control of the catalogue below `window`; one that is missing, or of another kind, throws
    // std::logic_error.
    explicit WindowControls(QWidget& window);

    // A name outside the catalogue throws std::logic_error.
    int itemIndex(const std::string& group) const override;
    std::string text(const std::string& edit) const override;
    bool checked(const std::string& box) const override;
    int itemCount(const std::string& group) const override;
    void setItemIndex(const std::string& group, int index) override;
    void setText(const std::string& edit, const std::string& text) override;
    void setChecked(const std::string& box, bool checked) override;

private:
    RadioGroup& group(const std::string& name) const;
    QCheckBox& box(const std::string& name) const;
    QLineEdit* edit(const std::string& name) const;

    std::unordered_map<std::string, RadioGroup*> groups_;
    std::unordered_map<std::string, QLineEdit*> edits_;
    std::unordered_map<std::string, QCheckBox*> boxes_;
    QComboBox* profiles_ = nullptr;  // cbProfil
};
