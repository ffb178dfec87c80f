// MD5 (RFC 1321). The 64 steps are unrolled with the state in registers, and whole blocks are read straight
// from the caller's buffer; only a block split across two updates goes through the context's buffer.
#include "core/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined for x86 targets only. Elsewhere the stubs further down stand in for the vector code, so
// the lane code at the end of the file compiles the same way on both.
#define FOPA_MD5_AVX2 1
#endif

#include "platform/FileSystem.h"

namespace fopa::md5 {

namespace {

constexpr std::size_t kBlock = 64;

// MD5 reads its message words as little-endian, so a big-endian host assembles them byte by byte.
// The pointer needs no alignment: memcpy makes the load legal at any address.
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

// Lowest byte first, whatever the host's byte order: 0x67452301 is written as 01 23 45 67.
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
    // All sums wrap modulo 2^32, which the algorithm relies on. The rotation must cover the whole
    // sum, and b is added only after it.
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

// Runs the compression over `blocks` consecutive 64-byte blocks and leaves the result in state.
// The data may be unaligned, and with zero blocks the state is written back unchanged, so callers
// need not test for that.
void processBlocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += kBlock) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load32(data + 4 * i);
        // The values from before the block are kept because they are added back in after the 64
        // steps.
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        // Instead of moving values between registers, each call rotates the arguments: the word
        // just computed takes the b position of the next step. After four steps the names are back
        // in place, so each round is four such groups. The first round takes the message words in
        // order.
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

        // In the second round the word index starts at 1 and advances by 5 modulo 16: 1, 6, 11, 0,
        // 5 and so on.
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

        // Here the index starts at 5 and advances by 3 modulo 16: 5, 8, 11, 14, 1.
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

        // Here the index starts at 0 and advances by 7 modulo 16: 0, 7, 14, 5, 12.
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

        // The sums are both the state after this block and the starting values of the next, so the
        // blocks of one message cannot be reordered or run in parallel. That is why the vector
        // code below works on separate messages.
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

// ---- Eight messages at once ----
//
// The same 64 steps on vectors of eight 32-bit words, word j of each vector belonging to lane j. Each block's
// sixteen message words are first gathered across the lanes (an 8 x 8 transposition of each half block), so
// that every step reads one vector. AVX2 has no rotation: a shift each way.

constexpr std::size_t kLaneCount = Lanes::kCount;

// Fewer lanes than this with bytes to take run the scalar rounds: the vector rounds of a nearly empty set
// cost more than the scalar rounds of those few.
constexpr std::size_t kFewestTogether = 3;

#ifdef FOPA_MD5_AVX2

// The target attribute enables AVX2 for these functions alone, so the rest of the file still runs
// on processors without it. The helpers need the same target as processBlocks8, since the compiler
// refuses to inline an always_inline function into a caller that lacks its instruction set.
#define FOPA_AVX2 __attribute__((target("avx2"), always_inline)) inline

template <int S>
FOPA_AVX2 __m256i rotl8(__m256i x) {
    // S must lie in 1..31 for both shifts to be meaningful; the steps use 4 to 23. With S = 7, the
    // top 7 bits come back at the bottom through the right shift by 25.
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
}

// a = b + rotl(a + f + x + k, S), with the message word read from the gathered words.
template <int S>
FOPA_AVX2 void finishStep8(__m256i& a, __m256i b, __m256i f, const std::uint32_t* x, std::uint32_t k) {
    // x points at eight words, one per lane, and the load accepts any alignment. The constant is
    // the same for all lanes; the cast only satisfies the intrinsic's int parameter and keeps the
    // bit pattern.
    a = _mm256_add_epi32(a, _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)),
                                             _mm256_set1_epi32(static_cast<int>(k))));
    a = _mm256_add_epi32(a, f);
    a = _mm256_add_epi32(rotl8<S>(a), b);
}

template <int S>
FOPA_AVX2 void stepF8(__m256i& a, __m256i b, __m256i c, __m256i d, const std::uint32_t* x, std::uint32_t k) {
    finishStep8<S>(a, b, _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))), x, k);
}

template <int S>
FOPA_AVX2 void stepG8(__m256i& a, __m256i b, __m256i c, __m256i d, const std::uint32_t* x, std::uint32_t k) {
    // andnot inverts its first operand, so the second term is ~d & c. Swapping the arguments would
    // compute a different function.
    finishStep8<S>(a, b, _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c)), x, k);
}

template <int S>
FOPA_AVX2 void stepH8(__m256i& a, __m256i b, __m256i c, __m256i d, const std::uint32_t* x, std::uint32_t k) {
    finishStep8<S>(a, b, _mm256_xor_si256(_mm256_xor_si256(c, d), b), x, k);
}

template <int S>
FOPA_AVX2 void stepI8(__m256i& a, __m256i b, __m256i c, __m256i d, const std::uint32_t* x, std::uint32_t k) {
    // AVX2 has no plain NOT, so d is inverted by an exclusive or with all ones.
    const __m256i notD = _mm256_xor_si256(d, _mm256_set1_epi32(-1));
    finishStep8<S>(a, b, _mm256_xor_si256(c, _mm256_or_si256(b, notD)), x, k);
}

// Word w of the eight half blocks at `rows` (32 bytes each) into words[w * 8 + lane], for w in 0..7.
FOPA_AVX2 void gatherHalf(const unsigned char* const rows[kLaneCount], std::size_t offset,
                          std::uint32_t* words) {
    // r[j] holds eight consecutive words of lane j. The unpack instructions work inside each
    // 128-bit half separately, which is why two rounds of them leave words w and w + 4 side by
    // side and a last step has to join the halves.
    __m256i r[kLaneCount];
    for (std::size_t j = 0; j < kLaneCount; ++j)
        r[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[j] + offset));
    __m256i t[kLaneCount];
    for (std::size_t j = 0; j < kLaneCount; j += 2) {
        t[j] = _mm256_unpacklo_epi32(r[j], r[j + 1]);      // words 0 1 | 4 5 of two lanes
        t[j + 1] = _mm256_unpackhi_epi32(r[j], r[j + 1]);  // words 2 3 | 6 7
    }
    __m256i u[kLaneCount];
    for (std::size_t j = 0; j < kLaneCount; j += 4) {
        // t[j] covers lanes j and j + 1, t[j + 2] the next two. For j = 0, u[0] becomes word 0 of
        // lanes 0 to 3 in its low half and word 4 of the same lanes in its high half; u[1], u[2]
        // and u[3] hold words 1|5, 2|6 and 3|7. The pass with j = 4 does the same for lanes 4 to
        // 7.
        u[j] = _mm256_unpacklo_epi64(t[j], t[j + 2]);  // word 0 | 4 of four lanes
        u[j + 1] = _mm256_unpackhi_epi64(t[j], t[j + 2]);
        u[j + 2] = _mm256_unpacklo_epi64(t[j + 1], t[j + 3]);
        u[j + 3] = _mm256_unpackhi_epi64(t[j + 1], t[j + 3]);
    }
    auto* out = reinterpret_cast<__m256i*>(words);
    for (std::size_t w = 0; w < 4; ++w) {
        // 0x20 joins the two low halves, giving word w of all eight lanes in lane order; 0x31
        // joins the two high halves, giving word w + 4. For w = 1 these are words 1 and 5.
        _mm256_storeu_si256(out + w, _mm256_permute2x128_si256(u[w], u[w + 4], 0x20));
        _mm256_storeu_si256(out + w + 4, _mm256_permute2x128_si256(u[w], u[w + 4], 0x31));
    }
}

// `blocks` blocks of each lane: lane j's start at data[j], `step[j]` bytes apart (0 for a lane left idle,
// whose state is then meaningless); its state is state[j].
__attribute__((target("avx2"))) void processBlocks8(std::uint32_t* const state[kLaneCount],
                                                    const unsigned char* const data[kLaneCount],
                                                    const std::size_t step[kLaneCount], std::size_t blocks) {
    // The state is transposed too: in[i][j] is state word i of lane j, so each row loads as one
    // vector.
    std::uint32_t in[4][kLaneCount];
    for (std::size_t j = 0; j < kLaneCount; ++j)
        for (std::size_t i = 0; i < 4; ++i)
            in[i][j] = state[j][i];
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[0]));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[1]));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[2]));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[3]));
    const unsigned char* at[kLaneCount];
    // The read positions advance in a local copy, so the caller's array keeps the starting
    // addresses.
    std::copy(data, data + kLaneCount, at);
    std::uint32_t words[16 * kLaneCount];
    for (; blocks > 0; --blocks) {
        gatherHalf(at, 0, words);
        // The second 32 bytes of each block supply words 8 to 15, stored right behind the first
        // eight groups of eight.
        gatherHalf(at, 32, words + 8 * kLaneCount);
        // A lane with step 0 stays where it is and has the same block read again each time round,
        // so it needs only 64 readable bytes however many blocks the others take.
        for (std::size_t j = 0; j < kLaneCount; ++j)
            at[j] += step[j];
        const std::uint32_t* x = words;
        // w(i) is the address of message word i for all eight lanes, the counterpart of x[i] in
        // the scalar rounds.
        const auto w = [x](int i) { return x + 8 * i; };
        const __m256i aa = a, bb = b, cc = c, dd = d;

        // The order of steps, word indices, shifts and constants must match processBlocks exactly.
        // A message may pass through both functions, so any difference would make its digest
        // depend on the processor and on how many lanes were busy.
        stepF8<7>(a, b, c, d, w(0), 0xd76aa478);
        stepF8<12>(d, a, b, c, w(1), 0xe8c7b756);
        stepF8<17>(c, d, a, b, w(2), 0x242070db);
        stepF8<22>(b, c, d, a, w(3), 0xc1bdceee);
        stepF8<7>(a, b, c, d, w(4), 0xf57c0faf);
        stepF8<12>(d, a, b, c, w(5), 0x4787c62a);
        stepF8<17>(c, d, a, b, w(6), 0xa8304613);
        stepF8<22>(b, c, d, a, w(7), 0xfd469501);
        stepF8<7>(a, b, c, d, w(8), 0x698098d8);
        stepF8<12>(d, a, b, c, w(9), 0x8b44f7af);
        stepF8<17>(c, d, a, b, w(10), 0xffff5bb1);
        stepF8<22>(b, c, d, a, w(11), 0x895cd7be);
        stepF8<7>(a, b, c, d, w(12), 0x6b901122);
        stepF8<12>(d, a, b, c, w(13), 0xfd987193);
        stepF8<17>(c, d, a, b, w(14), 0xa679438e);
        stepF8<22>(b, c, d, a, w(15), 0x49b40821);

        stepG8<5>(a, b, c, d, w(1), 0xf61e2562);
        stepG8<9>(d, a, b, c, w(6), 0xc040b340);
        stepG8<14>(c, d, a, b, w(11), 0x265e5a51);
        stepG8<20>(b, c, d, a, w(0), 0xe9b6c7aa);
        stepG8<5>(a, b, c, d, w(5), 0xd62f105d);
        stepG8<9>(d, a, b, c, w(10), 0x02441453);
        stepG8<14>(c, d, a, b, w(15), 0xd8a1e681);
        stepG8<20>(b, c, d, a, w(4), 0xe7d3fbc8);
        stepG8<5>(a, b, c, d, w(9), 0x21e1cde6);
        stepG8<9>(d, a, b, c, w(14), 0xc33707d6);
        stepG8<14>(c, d, a, b, w(3), 0xf4d50d87);
        stepG8<20>(b, c, d, a, w(8), 0x455a14ed);
        stepG8<5>(a, b, c, d, w(13), 0xa9e3e905);
        stepG8<9>(d, a, b, c, w(2), 0xfcefa3f8);
        stepG8<14>(c, d, a, b, w(7), 0x676f02d9);
        stepG8<20>(b, c, d, a, w(12), 0x8d2a4c8a);

        stepH8<4>(a, b, c, d, w(5), 0xfffa3942);
        stepH8<11>(d, a, b, c, w(8), 0x8771f681);
        stepH8<16>(c, d, a, b, w(11), 0x6d9d6122);
        stepH8<23>(b, c, d, a, w(14), 0xfde5380c);
        stepH8<4>(a, b, c, d, w(1), 0xa4beea44);
        stepH8<11>(d, a, b, c, w(4), 0x4bdecfa9);
        stepH8<16>(c, d, a, b, w(7), 0xf6bb4b60);
        stepH8<23>(b, c, d, a, w(10), 0xbebfbc70);
        stepH8<4>(a, b, c, d, w(13), 0x289b7ec6);
        stepH8<11>(d, a, b, c, w(0), 0xeaa127fa);
        stepH8<16>(c, d, a, b, w(3), 0xd4ef3085);
        stepH8<23>(b, c, d, a, w(6), 0x04881d05);
        stepH8<4>(a, b, c, d, w(9), 0xd9d4d039);
        stepH8<11>(d, a, b, c, w(12), 0xe6db99e5);
        stepH8<16>(c, d, a, b, w(15), 0x1fa27cf8);
        stepH8<23>(b, c, d, a, w(2), 0xc4ac5665);

        stepI8<6>(a, b, c, d, w(0), 0xf4292244);
        stepI8<10>(d, a, b, c, w(7), 0x432aff97);
        stepI8<15>(c, d, a, b, w(14), 0xab9423a7);
        stepI8<21>(b, c, d, a, w(5), 0xfc93a039);
        stepI8<6>(a, b, c, d, w(12), 0x655b59c3);
        stepI8<10>(d, a, b, c, w(3), 0x8f0ccc92);
        stepI8<15>(c, d, a, b, w(10), 0xffeff47d);
        stepI8<21>(b, c, d, a, w(1), 0x85845dd1);
        stepI8<6>(a, b, c, d, w(8), 0x6fa87e4f);
        stepI8<10>(d, a, b, c, w(15), 0xfe2ce6e0);
        stepI8<15>(c, d, a, b, w(6), 0xa3014314);
        stepI8<21>(b, c, d, a, w(13), 0x4e0811a1);
        stepI8<6>(a, b, c, d, w(4), 0xf7537e82);
        stepI8<10>(d, a, b, c, w(11), 0xbd3af235);
        stepI8<15>(c, d, a, b, w(2), 0x2ad7d2bb);
        stepI8<21>(b, c, d, a, w(9), 0xeb86d391);

        a = _mm256_add_epi32(a, aa);
        b = _mm256_add_epi32(b, bb);
        c = _mm256_add_epi32(c, cc);
        d = _mm256_add_epi32(d, dd);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(in[0]), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(in[1]), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(in[2]), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(in[3]), d);
    // Every lane's state is written back, idle ones included, so each state[j] must point to four
    // writable words.
    for (std::size_t j = 0; j < kLaneCount; ++j)
        for (std::size_t i = 0; i < 4; ++i)
            state[j][i] = in[i][j];
}

#undef FOPA_AVX2

// The processor is asked once, at the first call; initialization of a local static is thread-safe,
// and later calls only read the result.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#else

bool hasAvx2() {
    return false;
}

// Present only so that Lanes::run compiles. It is not reached, because hasAvx2 returns false here
// and run then takes the scalar path.
void processBlocks8(std::uint32_t* const*, const unsigned char* const*, const std::size_t*, std::size_t) {}

#endif

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

// The starting values fixed by the algorithm. Stored in little-endian order they read 01 23 45 67
// 89 ab cd ef fe dc ba 98 76 54 32 10.
Context::Context() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// Absorbs bytes in pieces of any size; how a message is split does not affect its digest. The
// number of bytes waiting in buffer_ is not stored but follows from length_ % 64. For example,
// with 50 bytes waiting, an update of 100 first adds 14 to complete the buffered block, runs one
// block straight from data, and keeps the last 22.
void Context::update(const unsigned char* data, std::size_t length) {
    if (length == 0) return;  // data may then be null
    // Must be read before length_ grows, since it describes the buffer as the previous call left
    // it.
    auto used = static_cast<std::size_t>(length_ % kBlock);
    length_ += length;
    if (used > 0) {
        const std::size_t take = std::min(kBlock - used, length);
        std::memcpy(buffer_ + used, data, take);
        data += take;
        length -= take;
        used += take;
        // The block is still incomplete and all input is already in the buffer; running it now
        // would hash stale bytes.
        if (used < kBlock) return;
        processBlocks(state_, buffer_, 1);
    }
    processBlocks(state_, data, length / kBlock);
    const std::size_t rest = length % kBlock;
    // The buffer is empty at this point, either from the start or because its block has just been
    // run, so the tail goes to its beginning.
    if (rest > 0) std::memcpy(buffer_, data + length - rest, rest);
}

// Pads the message through update itself, which changes both state_ and length_. The context
// therefore no longer stands for the original message afterwards, and neither more data nor a
// second finish gives a meaningful result.
Digest Context::finish() {
    // Taken before the padding is added, because update counts the padding bytes into length_ as
    // well.
    const std::uint64_t bits = length_ * 8;  // the message length modulo 2^64, as the algorithm defines it
    const auto used = static_cast<std::size_t>(length_ % kBlock);
    // One 0x80 byte, zeros up to 56 bytes modulo 64, then the 8-byte little-endian bit length.
    unsigned char padding[kBlock] = {0x80};
    // The length needs the last 8 bytes of a block. With 55 bytes used, 1 byte of padding reaches
    // 56; with 56 used there is no room left, so 120 - 56 = 64 bytes run into the next block. That
    // 64 is the maximum, so the padding array is always large enough.
    const std::size_t padLength = (used < 56 ? 56 : 120) - used;
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    update(padding, padLength);
    // These 8 bytes complete the block exactly, so update runs it and state_ is final when the
    // digest is read below.
    update(lengthBytes, sizeof lengthBytes);

    Digest digest;
    for (int i = 0; i < 4; ++i)
        store32(digest.data() + 4 * i, state_[i]);
    return digest;
}

// Tells whether this processor can run the vector rounds; run gives the same digests either way.
bool Lanes::together() {
    return hasAvx2();
}

// Only the pointer and length are recorded, so the bytes must stay valid until run has taken them.
// A new feed replaces whatever the lane still had to take, so the lane should be drained first.
// Nothing is hashed here.
void Lanes::feed(std::size_t lane, const unsigned char* data, std::size_t length) {
    lanes_[lane].data = data;
    lanes_[lane].length = length;
}

// Brings a lane to one of two conditions: nothing left to take, or a context on a block boundary
// with at least one whole block left. The vector rounds need the second, since they bypass the
// context's buffer. With 10 bytes buffered and 200 given, 54 complete the block and 146 remain.
void Lanes::alignLane(Lane& lane) {
    const auto used = static_cast<std::size_t>(lane.context.length_ % kBlock);
    std::size_t take = used > 0 ? std::min(kBlock - used, lane.length) : 0;
    // Less than a block would remain, so the context takes everything and buffers the tail. With
    // 10 bytes buffered and 100 given, only 46 would be left after the first 54, so all 100 are
    // taken.
    if (lane.length - take < kBlock) take = lane.length;
    lane.context.update(lane.data, take);
    lane.data += take;
    lane.length -= take;
}

// Makes progress on every lane that has bytes, but does not always drain them: on the vector path
// it stops after the whole blocks of the shortest ready lane, and longer lanes keep their
// remainder for a later call. This lets the caller refill the drained lanes and keep the vectors
// full.
void Lanes::run() {
    std::size_t ready = 0;  // lanes with a whole block or more to take, their bytes aligned to blocks
    std::size_t blocks = std::numeric_limits<std::size_t>::max();
    for (Lane& lane : lanes_) {
        if (lane.length == 0) continue;
        alignLane(lane);
        if (lane.length == 0) continue;
        ++ready;
        // The common count is the smallest over the ready lanes. Lanes with 640, 200 and 70 bytes
        // and empty buffers have 10, 3 and 1 blocks, so one block is run for each.
        blocks = std::min(blocks, lane.length / kBlock);
    }
    if (ready == 0) return;
    // On this path all lanes are drained completely. Lanes already empty pass through update
    // without effect.
    if (ready < kFewestTogether || !together()) {
        for (Lane& lane : lanes_) {
            lane.context.update(lane.data, lane.length);
            lane.length = 0;
        }
        return;
    }
    // Idle lanes read this block of zeros and write to a scratch state, so their real contexts
    // stay untouched.
    static const unsigned char idle[kBlock] = {};
    std::uint32_t idleState[kLaneCount][4] = {};
    std::uint32_t* state[kLaneCount];
    const unsigned char* data[kLaneCount];
    std::size_t step[kLaneCount];
    for (std::size_t j = 0; j < kLaneCount; ++j) {
        Lane& lane = lanes_[j];
        const bool busy = lane.length > 0;
        state[j] = busy ? lane.context.state_ : idleState[j];
        data[j] = busy ? lane.data : idle;
        step[j] = busy ? kBlock : 0;
    }
    processBlocks8(state, data, step, blocks);
    for (Lane& lane : lanes_) {
        if (lane.length == 0) continue;
        // The vector rounds updated state_ directly, without going through update, so the byte
        // count is brought up to date here; finish depends on it. Adding whole blocks keeps
        // length_ % 64 at zero, matching the empty buffer.
        lane.context.length_ += blocks * kBlock;
        lane.data += blocks * kBlock;
        lane.length -= blocks * kBlock;
        // A tail shorter than a block goes into the context now, so the lane counts as drained
        // after this run. In the example above, the 70-byte lane has 6 bytes left, which are
        // buffered here.
        if (lane.length < kBlock) alignLane(lane);
    }
}

Digest digestOf(std::string_view bytes) {
    Context context;
    context.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return context.finish();
}

// Hashes the file piece by piece as the reader hands it over, so the sizes of the pieces do not
// matter. If reading fails, the partial hash is discarded and nullopt returned.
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
        // The high half of each byte comes first, so 0xd4 becomes "d4".
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0f];
    }
    return text;
}

// Sixteen hex digits stand for the first 8 bytes of the digest. Being shortened, equal prefixes do
// not prove equal digests.
std::string digestPrefix(const Digest& digest) {
    return digestToHex(digest).substr(0, 16);
}

}  // namespace fopa::md5
