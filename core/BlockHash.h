// The hash that tells apart the opening blocks of files longer than the block, before any digest: far
// cheaper than MD5, and the same from one run to the next, so that the digest cache can keep it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fopa {

std::uint64_t blockHash(const unsigned char* data, std::size_t length);

}  // namespace fopa
