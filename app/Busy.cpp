/*
 * Keeps the enabled state of the registered controls in step with the operations under way. begin
 * and end change running_ first, then recompute the triggers and the stop controls from it, so the
 * order inside them matters. While a trigger is held, the state its own rules want is parked in
 * its Trigger entry, which setEnabled and wantsEnabled use until the release puts it back on the
 * control.
 */
#include "app/Busy.h"

#include <algorithm>
#include <utility>

Busy::Busy(QObject* parent) : QObject(parent) {}

// The moved-from scope keeps a null busy_, so its destructor does nothing and the operation ends
// once.
Busy::Scope::Scope(Scope&& other) noexcept : busy_(std::exchange(other.busy_, nullptr)), work_(other.work_) {}

Busy::Scope::~Scope() {
    if (busy_) busy_->end(work_);
}

Busy::Scope Busy::begin(Work work) {
    running_.begin(work);
    updateTriggers();
    updateStops();
    return Scope(*this, work);
}

void Busy::end(Work work) {
    if (!running_.running(work)) return;
    running_.end(work);
    updateTriggers();
    updateStops();
    if (running_.idle()) emit becameIdle();
}

void Busy::registerStop(QWidget* control) {
    if (!control || std::find(stops_.begin(), stops_.end(), control) != stops_.end()) return;
    stops_.emplace_back(control);
    control->setEnabled(stoppable());
}

void Busy::updateStops() {
    const bool enabled = stoppable();
    for (const QPointer<QWidget>& control : stops_)
        if (control) control->setEnabled(enabled);
}

void Busy::registerTrigger(QWidget* control, Work work) {
    if (!control || triggerOf(control)) return;
    triggers_.push_back({control, work});
    updateTriggers();
}

void Busy::setEnabled(QWidget* control, bool enabled) {
    Trigger* trigger = triggerOf(control);
    if (trigger && trigger->held)
        trigger->wanted = enabled;
    else if (control)
        control->setEnabled(enabled);
}

bool Busy::wantsEnabled(const QWidget* control) const {
    const Trigger* trigger = triggerOf(control);
    if (trigger && trigger->held) return trigger->wanted;
    return control && control->isEnabled();
}

void Busy::updateTriggers() {
    for (Trigger& trigger : triggers_) {
        if (!trigger.control) continue;
        const bool hold = !mayStart(trigger.work);
        // Acting only on a change protects wanted: for a control already held, isEnabled() would
        // return the false set here and the state to restore would be lost. With two conflicting
        // operations, the release waits for the last to end.
        if (hold == trigger.held) continue;
        trigger.held = hold;
        if (hold) {
            trigger.wanted = trigger.control->isEnabled();
            trigger.control->setEnabled(false);
        } else {
            trigger.control->setEnabled(trigger.wanted);
        }
    }
}

Busy::Trigger* Busy::triggerOf(const QWidget* control) {
    const auto found = std::find_if(triggers_.begin(), triggers_.end(),
                                    [control](const Trigger& t) { return t.control == control; });
    return found == triggers_.end() ? nullptr : &*found;
}

const Busy::Trigger* Busy::triggerOf(const QWidget* control) const {
    return const_cast<Busy*>(this)->triggerOf(control);
}
