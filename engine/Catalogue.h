// The catalogue of controls: every control that the logic or the profile store reads or sets, with its kind,
// its value when the program starts, for a rule group its items, the typed field it holds (engine/Settings)
// and how a profile keeps it. It is the one place that names them: the engine reads and sets them by field,
// the profile store writes and loads them from it. The window builds those controls from it; the console
// front end holds the same state in CatalogueControls.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/Ports.h"
#include "engine/Settings.h"

namespace fopa::catalogue {

enum class Kind {
    Check,   // a check box: checked or not
    Text,    // an edit
    Choice,  // a rule group: the index of its selected item
    List,    // the profile list: the text of the selected item ("" when none)
};

// When a profile save writes the control (and a load reads it): always, with "Exporter Répertoires", with
// "Exporter Interface", with it but only when the text is not empty (a missing key then reads as empty, and
// the control is no row of the store's fixed table), or never (it is not a choice a profile keeps). The
// two-way synchronisation's own controls are written only while its box is checked, so that a profile saved
// without it is as it always was; a profile without its box leaves it unchecked.
enum class Saved { Always, WithDirectories, WithInterface, WithInterfaceWhenGiven, Never, WithSync };

// How a profile keeps a control: under its key, for a box with the state a missing key reads as.
struct Stored {
    std::string_view key;
    Saved saved = Saved::Never;
    bool checkedWhenMissing = false;
};

struct Control {
    std::string_view name;
    Kind kind;
    // Check: "1" or "0". Choice: the item index. Text: the text, where "~/" stands for the user's home
    // directory and "@/" for the program's data home (logs and scripts).
    std::string_view initial;
    std::span<const std::string_view> items;  // Choice only
    // The value of Box (Check), Edit (Text, List) or RuleGroup (Choice) that the control holds.
    std::uint8_t field = 0;
    Stored stored;
};

// In the order a profile save writes them, those a profile does not keep last.
std::span<const Control> controls();
// The control of that name; an unknown name throws std::logic_error.
const Control& named(std::string_view name);
bool contains(std::string_view name);

// The control that holds a field, and its name as the Controls port takes it.
const Control& of(Box box);
const Control& of(Edit edit);
const Control& of(RuleGroup group);
const std::string& nameOf(Box box);
const std::string& nameOf(Edit edit);
const std::string& nameOf(RuleGroup group);

std::string initialText(const Control& control);
bool initiallyChecked(const Control& control);
int initialIndex(const Control& control);

// The interlocks of the duplicate criteria: when `box` takes the state `when`, `other` takes `then`. Same and
// different name (or path) are never both checked; the digest is never checked without the size.
struct Interlock {
    std::string_view box;
    bool when;
    std::string_view other;
    bool then;
};
std::span<const Interlock> interlocks();

}  // namespace fopa::catalogue

namespace fopa {

// The controls as plain values, starting from the catalogue's initial values: the console's controls, and
// the tests'. Setting a box runs its interlocks, as a window's change handler would.
class CatalogueControls final : public Controls {
public:
    CatalogueControls();

    int itemIndex(const std::string& group) const override;
    std::string text(const std::string& edit) const override;
    bool checked(const std::string& box) const override;
    int itemCount(const std::string& group) const override;
    void setItemIndex(const std::string& group, int index) override;
    void setText(const std::string& edit, const std::string& text) override;
    void setChecked(const std::string& box, bool checked) override;

private:
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, int, std::less<>> indexes_;
    std::map<std::string, bool, std::less<>> boxes_;
};

}  // namespace fopa
