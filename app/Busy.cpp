#include "app/Busy.h"

#include <algorithm>
#include <iterator>
#include <utility>

WorkAccess accessOf(Work work) {
    switch (work) {
        case Work::ScanR1:
            return {kPathR1, kInventoryR1};
        case Work::ScanR2:
            return {kPathR2, kInventoryR2};
        // An import also writes back the root the listing was taken from.
        case Work::ImportListingR1:
            return {0, kInventoryR1 | kPathR1};
        case Work::ImportListingR2:
            return {0, kInventoryR2 | kPathR2};
        case Work::ExportListingR1:
            return {kInventoryR1 | kPathR1, 0};
        case Work::ExportListingR2:
            return {kInventoryR2 | kPathR2, 0};
        case Work::LoadProfile:
            return {0, kPathR1 | kPathR2 | kChoiceModel};
        // The duplicate search keeps the digests it computes in the inventories.
        case Work::Search:
            return {kPathR1 | kPathR2 | kChoiceModel, kInventoryR1 | kInventoryR2 | kActionLists};
        // An execution changes the trees the inventories were taken from, and reads cbStopRun at every
        // failure: no scan, import, search or profile load until it ends.
        case Work::Execute:
            return {kActionLists | kInventoryR1 | kInventoryR2 | kChoiceModel, kResults};
        case Work::ExportScripts:
            return {kActionLists, 0};
        case Work::ExportLogs:
            return {kResults, 0};
        case Work::RemoveEmptyDirs:
            return {0, kResults};
        case Work::PowerUp:
            return {kPathR1 | kPathR2 | kChoiceModel, kInventoryR1 | kInventoryR2 | kActionLists | kResults};
    }
    return {};
}

bool conflicts(Work a, Work b) {
    const WorkAccess first = accessOf(a);
    const WorkAccess second = accessOf(b);
    return (first.writes & (second.reads | second.writes)) || (second.writes & first.reads);
}

Busy::Busy(QObject* parent) : QObject(parent) {}

Busy::Scope::Scope(Scope&& other) noexcept : busy_(std::exchange(other.busy_, nullptr)), work_(other.work_) {}

Busy::Scope::~Scope() {
    if (busy_) busy_->end(work_);
}

Busy::Scope Busy::begin(Work work) {
    running_.push_back(work);
    updateTriggers();
    return Scope(*this, work);
}

void Busy::end(Work work) {
    const auto found = std::find(running_.rbegin(), running_.rend(), work);
    if (found == running_.rend()) return;
    running_.erase(std::next(found).base());
    updateTriggers();
    if (running_.empty()) emit becameIdle();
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
