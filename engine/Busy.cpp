#include "engine/Busy.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace fopa {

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

bool canStop(Work work) {
    return std::find(kStoppable.begin(), kStoppable.end(), work) != kStoppable.end();
}

void RunningWork::begin(Work work) {
    running_.push_back(work);
}

void RunningWork::end(Work work) {
    const auto found = std::find(running_.rbegin(), running_.rend(), work);
    if (found != running_.rend()) running_.erase(std::next(found).base());
}

bool RunningWork::mayStart(Work work) const {
    return std::none_of(running_.begin(), running_.end(),
                        [work](Work runningWork) { return conflicts(work, runningWork); });
}

bool RunningWork::stoppable() const {
    return std::any_of(running_.begin(), running_.end(), canStop);
}

std::optional<Work> RunningWork::stoppableWork() const {
    const auto found = std::find_if(running_.begin(), running_.end(), canStop);
    if (found == running_.end()) return std::nullopt;
    return *found;
}

bool RunningWork::running(Work work) const {
    return std::find(running_.begin(), running_.end(), work) != running_.end();
}

}  // namespace fopa
