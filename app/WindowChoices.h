// The choice model as the logic reads it: the window's own rule groups, edits and check boxes, found by their
// names once and read live at every call, so a change made while a search pumps applies to what follows.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Ports.h"

class QCheckBox;
class QLineEdit;
class QWidget;
class RadioGroup;

class WindowChoices final : public fopa::Choices {
public:
    // Indexes every named rule group, edit and check box below `window`.
    explicit WindowChoices(const QWidget& window);

    // An unknown name reads as nothing selected (-1), an empty text and an unchecked box.
    int itemIndex(const std::string& group) const override;
    std::string text(const std::string& edit) const override;
    bool checked(const std::string& box) const override;

private:
    std::unordered_map<std::string, const RadioGroup*> groups_;
    std::unordered_map<std::string, const QLineEdit*> edits_;
    std::unordered_map<std::string, const QCheckBox*> boxes_;
};
