/*
 * Default bodies for the Controls members that a read-only implementation may leave alone: each
 * throws std::logic_error naming the control.
 */
#include "core/Ports.h"

#include <stdexcept>

namespace fopa {

namespace {

// Being noreturn, it lets itemCount end without a value.
[[noreturn]] void readOnly(const std::string& name) {
    throw std::logic_error("read-only controls: " + name + " cannot be set");
}

}  // namespace

int Controls::itemCount(const std::string& group) const {
    readOnly(group);
}
void Controls::setItemIndex(const std::string& group, int) {
    readOnly(group);
}
void Controls::setText(const std::string& edit, const std::string&) {
    readOnly(edit);
}
void Controls::setChecked(const std::string& box, bool) {
    readOnly(box);
}

}  // namespace fopa
