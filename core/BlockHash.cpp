#include "core/BlockHash.h"

// XXH3 from its header alone (libxxhash-dev): no library to link, and it builds wherever the header does.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace fopa {

std::uint64_t blockHash(const unsigned char* data, std::size_t length) {
    return XXH3_64bits(data, length);
}

}  // namespace fopa
