// The lines a listing page shows of one side, in inventory order: what a scan and a listing import both put
// on the side's page. The pump runs after each line, so a long listing leaves the front end alive.
#pragma once

#include <functional>
#include <string>

#include "core/Func.h"
#include "core/Ports.h"

namespace fopa {

using ListingLineSink = std::function<void(const std::string& line)>;

// One listingLine a directory (a file) from `first` on.
void eachListingLine(const rep* first, const ListingLineSink& show, Pump& pump);
void eachListingLine(const fic* first, const ListingLineSink& show, Pump& pump);
// One leftOutLine an entry the scan left out, in the order of the walk.
void eachListingLine(const LeftOutList& leftOut, const ListingLineSink& show, Pump& pump);

}  // namespace fopa
