// The directory search: sub-directories present on both sides (pass A), only in R1 (pass B) and only in R2
// (pass C), each decision shown as a line and planned into action lists 1 (creations) and 3 (removals).
// Nothing here touches the file system. The settings are read at each decision, so a change made while a
// pass pumps applies to the directories handled after it.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/Settings.h"

namespace fopa {

// Pass A: each directory of R1 with a counterpart in R2 (same relative path and name), groups AA, AB, AC;
// progress bar pbA.
void findDirsInBoth(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                    Progress& progress, Pump& pump, ActionLists& lists);

// Pass B: each directory of R1 without a counterpart in R2, groups BA, BB; progress bar pbB.
void findDirsOnlyInR1(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                      Progress& progress, Pump& pump, ActionLists& lists);

// Pass C: each directory of R2 without a counterpart in R1, groups CA, CB; progress bar pbC.
void findDirsOnlyInR2(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                      Progress& progress, Pump& pump, ActionLists& lists);

// The directory search without its window parts: empties actList1 and actList3 (actList2 and copyTotalKB
// are left alone), sets pbA, pbB and pbC to 0, then runs the passes A, B, C in this order, filling each bar
// when its pass ends. The window clears reRep, Memo1 and Memo3, raises its refresh flag and disables its
// button around this call. With `joined`, R2 paths spelt otherwise pair with the R1 path they map to
// (engine/NameKeys.h).
using JoinedNames = std::unordered_map<std::string, std::string>;
void runDirectorySearch(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                        Progress& progress, Pump& pump, ActionLists& lists,
                        const JoinedNames* joined = nullptr);

}  // namespace fopa
