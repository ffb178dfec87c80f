// MD5 (RFC 1321). The 64 steps are unrolled with the state in registers, and whole blocks are read straight
// from the caller's buffer; only a block split across two updates goes through the context's buffer.
#include "core/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/FileSystem.h"

namespace fopa::md5 {

namespace {

constexpr std::size_t kBlock = 64;

inline std::uint32_t load32(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t value;
        std::memcpy(&value, p, sizeof value);  // one unaligned load
        return value;
    } else {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
}

inline void store32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The round functions are written so that the part not depending on b (the previous step's result) is
// computed first: the critical path of each step is then as short as the algorithm allows.
// F(b,c,d) = (b & c) | (~b & d) = d ^ (b & (c ^ d)).
template <int S>
[[gnu::always_inline]] inline void stepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                         std::uint32_t x, std::uint32_t k) {
    a += x + k;
    a += d ^ (b & (c ^ d));
    a = std::rotl(a, S) + b;
}

// G(b,c,d) = (b & d) | (c & ~d); the two terms share no bit, so they can be added.
template <int S>
[[gnu::always_inline]] inline void stepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                         std::uint32_t x, std::uint32_t k) {
    a += x + k + (c & ~d);
    a += b & d;
    a = std::rotl(a, S) + b;
}

// H(b,c,d) = b ^ c ^ d.
template <int S>
[[gnu::always_inline]] inline void stepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                         std::uint32_t x, std::uint32_t k) {
    a += x + k;
    a += (c ^ d) ^ b;
    a = std::rotl(a, S) + b;
}

// I(b,c,d) = c ^ (b | ~d).
template <int S>
[[gnu::always_inline]] inline void stepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                         std::uint32_t x, std::uint32_t k) {
    a += x + k;
    a += c ^ (b | ~d);
    a = std::rotl(a, S) + b;
}

void processBlocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += kBlock) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load32(data + 4 * i);
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        stepF<7>(a, b, c, d, x[0], 0xd76aa478);
        stepF<12>(d, a, b, c, x[1], 0xe8c7b756);
        stepF<17>(c, d, a, b, x[2], 0x242070db);
        stepF<22>(b, c, d, a, x[3], 0xc1bdceee);
        stepF<7>(a, b, c, d, x[4], 0xf57c0faf);
        stepF<12>(d, a, b, c, x[5], 0x4787c62a);
        stepF<17>(c, d, a, b, x[6], 0xa8304613);
        stepF<22>(b, c, d, a, x[7], 0xfd469501);
        stepF<7>(a, b, c, d, x[8], 0x698098d8);
        stepF<12>(d, a, b, c, x[9], 0x8b44f7af);
        stepF<17>(c, d, a, b, x[10], 0xffff5bb1);
        stepF<22>(b, c, d, a, x[11], 0x895cd7be);
        stepF<7>(a, b, c, d, x[12], 0x6b901122);
        stepF<12>(d, a, b, c, x[13], 0xfd987193);
        stepF<17>(c, d, a, b, x[14], 0xa679438e);
        stepF<22>(b, c, d, a, x[15], 0x49b40821);

        stepG<5>(a, b, c, d, x[1], 0xf61e2562);
        stepG<9>(d, a, b, c, x[6], 0xc040b340);
        stepG<14>(c, d, a, b, x[11], 0x265e5a51);
        stepG<20>(b, c, d, a, x[0], 0xe9b6c7aa);
        stepG<5>(a, b, c, d, x[5], 0xd62f105d);
        stepG<9>(d, a, b, c, x[10], 0x02441453);
        stepG<14>(c, d, a, b, x[15], 0xd8a1e681);
        stepG<20>(b, c, d, a, x[4], 0xe7d3fbc8);
        stepG<5>(a, b, c, d, x[9], 0x21e1cde6);
        stepG<9>(d, a, b, c, x[14], 0xc33707d6);
        stepG<14>(c, d, a, b, x[3], 0xf4d50d87);
        stepG<20>(b, c, d, a, x[8], 0x455a14ed);
        stepG<5>(a, b, c, d, x[13], 0xa9e3e905);
        stepG<9>(d, a, b, c, x[2], 0xfcefa3f8);
        stepG<14>(c, d, a, b, x[7], 0x676f02d9);
        stepG<20>(b, c, d, a, x[12], 0x8d2a4c8a);

        stepH<4>(a, b, c, d, x[5], 0xfffa3942);
        stepH<11>(d, a, b, c, x[8], 0x8771f681);
        stepH<16>(c, d, a, b, x[11], 0x6d9d6122);
        stepH<23>(b, c, d, a, x[14], 0xfde5380c);
        stepH<4>(a, b, c, d, x[1], 0xa4beea44);
        stepH<11>(d, a, b, c, x[4], 0x4bdecfa9);
        stepH<16>(c, d, a, b, x[7], 0xf6bb4b60);
        stepH<23>(b, c, d, a, x[10], 0xbebfbc70);
        stepH<4>(a, b, c, d, x[13], 0x289b7ec6);
        stepH<11>(d, a, b, c, x[0], 0xeaa127fa);
        stepH<16>(c, d, a, b, x[3], 0xd4ef3085);
        stepH<23>(b, c, d, a, x[6], 0x04881d05);
        stepH<4>(a, b, c, d, x[9], 0xd9d4d039);
        stepH<11>(d, a, b, c, x[12], 0xe6db99e5);
        stepH<16>(c, d, a, b, x[15], 0x1fa27cf8);
        stepH<23>(b, c, d, a, x[2], 0xc4ac5665);

        stepI<6>(a, b, c, d, x[0], 0xf4292244);
        stepI<10>(d, a, b, c, x[7], 0x432aff97);
        stepI<15>(c, d, a, b, x[14], 0xab9423a7);
        stepI<21>(b, c, d, a, x[5], 0xfc93a039);
        stepI<6>(a, b, c, d, x[12], 0x655b59c3);
        stepI<10>(d, a, b, c, x[3], 0x8f0ccc92);
        stepI<15>(c, d, a, b, x[10], 0xffeff47d);
        stepI<21>(b, c, d, a, x[1], 0x85845dd1);
        stepI<6>(a, b, c, d, x[8], 0x6fa87e4f);
        stepI<10>(d, a, b, c, x[15], 0xfe2ce6e0);
        stepI<15>(c, d, a, b, x[6], 0xa3014314);
        stepI<21>(b, c, d, a, x[13], 0x4e0811a1);
        stepI<6>(a, b, c, d, x[4], 0xf7537e82);
        stepI<10>(d, a, b, c, x[11], 0xbd3af235);
        stepI<15>(c, d, a, b, x[2], 0x2ad7d2bb);
        stepI<21>(b, c, d, a, x[9], 0xeb86d391);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

Context::Context() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Context::update(const unsigned char* data, std::size_t length) {
    if (length == 0) return;  // data may then be null
    auto used = static_cast<std::size_t>(length_ % kBlock);
    length_ += length;
    if (used > 0) {
        const std::size_t take = std::min(kBlock - used, length);
        std::memcpy(buffer_ + used, data, take);
        data += take;
        length -= take;
        used += take;
        if (used < kBlock) return;
        processBlocks(state_, buffer_, 1);
    }
    processBlocks(state_, data, length / kBlock);
    const std::size_t rest = length % kBlock;
    if (rest > 0) std::memcpy(buffer_, data + length - rest, rest);
}

Digest Context::finish() {
    const std::uint64_t bits = length_ * 8;  // the message length modulo 2^64, as the algorithm defines it
    const auto used = static_cast<std::size_t>(length_ % kBlock);
    // One 0x80 byte, zeros up to 56 bytes modulo 64, then the 8-byte little-endian bit length.
    unsigned char padding[kBlock] = {0x80};
    const std::size_t padLength = (used < 56 ? 56 : 120) - used;
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    update(padding, padLength);
    update(lengthBytes, sizeof lengthBytes);

    Digest digest;
    for (int i = 0; i < 4; ++i)
        store32(digest.data() + 4 * i, state_[i]);
    return digest;
}

Digest digestOf(std::string_view bytes) {
    Context context;
    context.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return context.finish();
}

std::optional<Digest> fileDigest(const std::string& path) {
    Context context;
    const platform::OsError error = platform::readWholeFile(
        path, [&context](const unsigned char* data, std::size_t length) { context.update(data, length); });
    if (error != platform::kOk) return std::nullopt;
    return context.finish();
}

std::string digestToHex(const Digest& digest) {
    std::string text;
    text.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0f];
    }
    return text;
}

std::string digestPrefix(const Digest& digest) {
    return digestToHex(digest).substr(0, 16);
}

}  // namespace fopa::md5
