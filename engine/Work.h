// The long operations of the program and what each reads and writes, so that two that conflict never run
// at once: while one runs, a front end refuses to start another that conflicts with it.
#pragma once

#include <cstdint>

// What the operations share: an inventory, the texts that name a working directory with its filter and
// sub-directory box, the choice model, the action lists, the result views.
enum Resource : std::uint32_t {
    kInventoryR1 = 1u << 0,
    kInventoryR2 = 1u << 1,
    kPathR1 = 1u << 2,
    kPathR2 = 1u << 3,
    kChoiceModel = 1u << 4,
    kActionLists = 1u << 5,
    kResults = 1u << 6,
};

enum class Work {
    ScanR1,
    ScanR2,
    ImportListingR1,
    ImportListingR2,
    ExportListingR1,
    ExportListingR2,
    LoadProfile,
    Search,
    Execute,
    ExportScripts,
    ExportLogs,
    RemoveEmptyDirs,
    PowerUp,
    Undo,
};

struct WorkAccess {
    std::uint32_t reads = 0;
    std::uint32_t writes = 0;
};

WorkAccess accessOf(Work work);
// Two operations conflict when one writes what the other reads or writes.
bool conflicts(Work a, Work b);
