#include "app/Busy.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// The operations whose loops ask the pump for a stop between their items (the one-click run asks between its
// steps). A profile load, the scripts and the logs are written at once.
constexpr std::array kStoppable = {
    Work::ScanR1,          Work::ScanR2,          Work::ImportListingR1,
    Work::ImportListingR2, Work::ExportListingR1, Work::ExportListingR2,
    Work::Search,          Work::Execute,         Work::Undo,
    Work::RemoveEmptyDirs, Work::PowerUp,
};

}  // namespace

Busy::Busy(QObject* parent) : QObject(parent) {}

Busy::Scope::Scope(Scope&& other) noexcept : busy_(std::exchange(other.busy_, nullptr)), work_(other.work_) {}

Busy::Scope::~Scope() {
    if (busy_) busy_->end(work_);
}

Busy::Scope Busy::begin(Work work) {
    running_.push_back(work);
    updateTriggers();
    updateStops();
    return Scope(*this, work);
}

void Busy::end(Work work) {
    const auto found = std::find(running_.rbegin(), running_.rend(), work);
    if (found == running_.rend()) return;
    running_.erase(std::next(found).base());
    updateTriggers();
    updateStops();
    if (running_.empty()) emit becameIdle();
}

void Busy::registerStop(QWidget* control) {
    if (!control || std::find(stops_.begin(), stops_.end(), control) != stops_.end()) return;
    stops_.emplace_back(control);
    control->setEnabled(stoppable());
}

bool Busy::canStop(Work work) {
    return std::find(kStoppable.begin(), kStoppable.end(), work) != kStoppable.end();
}

bool Busy::stoppable() const {
    return std::any_of(running_.begin(), running_.end(), canStop);
}

std::optional<Work> Busy::stoppableWork() const {
    const auto found = std::find_if(running_.begin(), running_.end(), canStop);
    if (found == running_.end()) return std::nullopt;
    return *found;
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

bool Busy::mayStart(Work work) const {
    return std::none_of(running_.begin(), running_.end(),
                        [work](Work runningWork) { return conflicts(work, runningWork); });
}

bool Busy::running(Work work) const {
    return std::find(running_.begin(), running_.end(), work) != running_.end();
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
