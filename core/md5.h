// MD5 message digest (RFC 1321) of a whole file's content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fopa::md5 {

using Digest = std::array<std::uint8_t, 16>;

// Incremental computation.
class Context {
public:
    Context();
    void update(const unsigned char* data, std::size_t length);
    Digest finish();

private:
    std::uint32_t state_[4];
    std::uint64_t length_ = 0;  // bytes fed so far
    unsigned char buffer_[64]{};
};

Digest digestOf(std::string_view bytes);

// The digest of the whole file, or nullopt when it cannot be read to its end (missing, no access, I/O error).
std::optional<Digest> fileDigest(const std::string& path);

// 32 lower-case hexadecimal digits, in byte order.
std::string digestToHex(const Digest& digest);

// The first 16 hexadecimal digits, the form kept in the inventories and listing files.
std::string digestPrefix(const Digest& digest);

// The digest prefix of empty content (d41d8cd98f00b204).
inline constexpr std::string_view kEmptyPrefix = "d41d8cd98f00b204";

}  // namespace fopa::md5
