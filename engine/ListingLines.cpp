/*
 * Walks directories, files or left-out entries in list order, handing the sink one formatted line
 * at a time and pumping after each; an empty list shows nothing and pumps nothing.
 */
#include "engine/ListingLines.h"

#include "engine/ScanFilter.h"
#include "engine/TabMain.h"

namespace fopa {

namespace {

// Serves rep and fic alike, both chained through next; a null pointer ends the walk.
template <typename Entry>
void eachLine(const Entry* entry, const ListingLineSink& show, Pump& pump) {
    for (; entry; entry = entry->next) {
        show(listingLine(*entry));
        pump.pump();
    }
}

}  // namespace

void eachListingLine(const rep* first, const ListingLineSink& show, Pump& pump) {
    eachLine(first, show, pump);
}

void eachListingLine(const fic* first, const ListingLineSink& show, Pump& pump) {
    eachLine(first, show, pump);
}

void eachListingLine(const LeftOutList& leftOut, const ListingLineSink& show, Pump& pump) {
    for (const LeftOut& entry : leftOut.entries) {
        show(leftOutLine(leftOut, entry));
        pump.pump();
    }
}

}  // namespace fopa
