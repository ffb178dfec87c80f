// Which operations "Arrêter" can stop: the one table that the engine's rule and the window's stop controls
// are both checked against.
#pragma once

#include "engine/Work.h"

namespace fopa::test {

struct StoppableCase {
    Work work;
    bool stoppable;
};

inline constexpr StoppableCase kStoppableCases[] = {
    {Work::ScanR1, true},          {Work::ScanR2, true},
    {Work::ImportListingR1, true}, {Work::ImportListingR2, true},
    {Work::ExportListingR1, true}, {Work::ExportListingR2, true},
    {Work::LoadProfile, false},    {Work::Search, true},
    {Work::Execute, true},         {Work::ExportScripts, false},
    {Work::ExportLogs, false},     {Work::RemoveEmptyDirs, true},
    {Work::PowerUp, true},         {Work::Undo, true},
};

}  // namespace fopa::test
