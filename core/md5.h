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
    friend class Lanes;
    std::uint32_t state_[4];
    std::uint64_t length_ = 0;  // bytes fed so far
    unsigned char buffer_[64]{};
};

// Several messages digested side by side, each with the digest the scalar computation gives it. Where the
// processor has AVX2, the 64-byte blocks of up to kCount messages go through the rounds together, one
// message in each 32-bit lane of the vector registers; elsewhere each lane runs the scalar rounds. A lane
// takes its message in pieces and is finished on its own, so that a lane whose message ended takes the next
// one while the others go on.
class Lanes {
public:
    static constexpr std::size_t kCount = 8;

    // Starts `lane` on a new message.
    void start(std::size_t lane) { lanes_[lane] = Lane{}; }
    // Hands `lane` the next `length` bytes of its message, for run() to digest: they must stay in place until
    // the lane is hungry again.
    void feed(std::size_t lane, const unsigned char* data, std::size_t length);
    // Digests the bytes handed to the lanes until at least one lane that had some has taken them all.
    void run();
    // Every byte handed to `lane` has been taken.
    bool hungry(std::size_t lane) const { return lanes_[lane].length == 0; }
    // The digest of the message of a hungry lane, which ends with the bytes it was handed.
    Digest finish(std::size_t lane) { return lanes_[lane].context.finish(); }

    // Whether this processor digests the lanes together (AVX2).
    static bool together();

private:
    struct Lane {
        Context context;
        const unsigned char* data = nullptr;
        std::size_t length = 0;
    };
    // Takes the lane's bytes up to the end of a block it had begun, then, when fewer than a block remain,
    // the rest, all by the scalar rounds.
    void alignLane(Lane& lane);
    std::array<Lane, kCount> lanes_;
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
