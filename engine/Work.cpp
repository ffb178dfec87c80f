#include "engine/Work.h"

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
        case Work::Undo:  // an undo changes the trees back, as execution changed them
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
