#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/md5.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using fopa::test::TempTree;

namespace {

std::string hexOf(std::string_view bytes) {
    return md5::digestToHex(md5::digestOf(bytes));
}

std::optional<std::string> fileHex(const std::string& path) {
    const auto digest = md5::fileDigest(path);
    if (!digest) return std::nullopt;
    return md5::digestToHex(*digest);
}

// `md5sum path` started in the background, or null when the tool is not there.
FILE* startMd5sum(const std::string& path) {
    if (std::system("command -v md5sum >/dev/null 2>&1") != 0) return nullptr;
    return popen(("md5sum '" + path + "'").c_str(), "r");
}

// The digest md5sum printed, "" when it printed none.
std::string finishMd5sum(FILE* pipe) {
    char hex[33] = {};
    const bool read = std::fscanf(pipe, "%32s", hex) == 1;
    pclose(pipe);
    return read ? hex : "";
}

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        const char* message;
        const char* hex;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(c.message), c.hex) << '"' << c.message << '"';
}

TEST(Md5, PrefixIsTheFirstSixteenDigits) {
    EXPECT_EQ(md5::digestPrefix(md5::digestOf("abc")), "900150983cd24fb0");
    EXPECT_EQ(md5::digestPrefix(md5::digestOf("")), md5::kEmptyPrefix);
}

// Every way of cutting the message must give the digest of the whole: block boundaries, the padding that
// spills into a second block (lengths 56..63 modulo 64), pieces smaller and larger than a block.
TEST(Md5, UpdatesSplitAnywhereGiveTheSameDigest) {
    std::string message;
    for (int i = 0; i < 1000; ++i)
        message += static_cast<char>((i * 131 + 7) % 256);
    const std::vector<std::vector<std::size_t>> splits = {
        {1}, {3, 61}, {63}, {64}, {65}, {55, 1, 1, 7}, {127, 129}, {0, 200, 0, 5},
    };
    for (const std::size_t total : {std::size_t{0}, std::size_t{55}, std::size_t{56}, std::size_t{63},
                                    std::size_t{64}, std::size_t{119}, std::size_t{120}, std::size_t{1000}}) {
        const std::string_view whole = std::string_view(message).substr(0, total);
        const md5::Digest expected = md5::digestOf(whole);
        for (const auto& pattern : splits) {
            md5::Context context;
            std::size_t at = 0;
            for (std::size_t step = 0; at < whole.size(); ++step) {
                const std::size_t n = std::min(pattern[step % pattern.size()], whole.size() - at);
                context.update(reinterpret_cast<const unsigned char*>(whole.data() + at), n);
                at += n;
            }
            EXPECT_EQ(context.finish(), expected) << "length " << total << ", first piece " << pattern[0];
        }
    }
}

TEST(Md5, FileDigestIsThatOfTheContent) {
    TempTree tree;
    EXPECT_EQ(fileHex(tree.file("abc.txt", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(fileHex(tree.file("empty.txt", "")), "d41d8cd98f00b204e9800998ecf8427e");
}

// An unreadable file gets no digest at all, so it can never pass as a duplicate of an empty file.
TEST(Md5, FilesThatCannotBeReadHaveNoDigest) {
    TempTree tree;
    EXPECT_EQ(md5::fileDigest(tree.path("missing.txt")), std::nullopt);
    EXPECT_EQ(md5::fileDigest(tree.dir("sub")), std::nullopt);
    // Root reads a file whatever its permission bits: the check runs as an unprivileged user.
    const int result = fopa::test::runUnprivileged([] {
        TempTree own;
        const std::string locked = own.file("locked.txt", "secret");
        if (chmod(locked.c_str(), 0) != 0) return 1;
        return md5::fileDigest(locked) == std::nullopt ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

// ---- Lanes ----

// A message of `length` bytes, different for each `variant`.
std::string messageOf(std::size_t length, unsigned variant) {
    std::string bytes(length, '\0');
    std::uint32_t x = variant * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The digests of `messages` through one lane set, fed `chunk` bytes at a time (0: whole messages); a lane
// whose message ends takes the next one waiting, while the others are under way.
std::vector<md5::Digest> laneDigests(const std::vector<std::string>& messages, std::size_t chunk) {
    std::vector<md5::Digest> digests(messages.size());
    md5::Lanes lanes;
    struct Under {
        std::size_t message = 0;
        std::size_t fed = 0;
        bool busy = false;
    };
    std::array<Under, md5::Lanes::kCount> under{};
    std::size_t next = 0;
    const auto feedNext = [&](std::size_t lane) {
        Under& u = under[lane];
        const std::string& m = messages[u.message];
        const std::size_t n = chunk == 0 ? m.size() : std::min(chunk, m.size() - u.fed);
        lanes.feed(lane, reinterpret_cast<const unsigned char*>(m.data()) + u.fed, n);
        u.fed += n;
    };
    for (;;) {
        for (std::size_t lane = 0; lane < md5::Lanes::kCount; ++lane) {
            Under& u = under[lane];
            if (!lanes.hungry(lane)) continue;
            if (u.busy && u.fed == messages[u.message].size()) {
                digests[u.message] = lanes.finish(lane);
                u.busy = false;
            }
            if (!u.busy && next < messages.size()) {
                u = Under{next++, 0, true};
                lanes.start(lane);
            }
            if (u.busy) feedNext(lane);
        }
        if (std::ranges::none_of(under, &Under::busy)) return digests;
        lanes.run();
    }
}

const std::vector<std::size_t> kLengths = {0,    1,     55,    56,    63,    64,    65,    119,           120,
                                           4095, 16383, 16384, 16385, 65535, 65536, 65537, (1u << 20) + 3};

TEST(Md5Lanes, EveryLengthGivesTheScalarDigest) {
    std::vector<std::string> messages;
    for (unsigned i = 0; i < kLengths.size(); ++i)
        messages.push_back(messageOf(kLengths[i], i));
    // Whole messages, pieces of a block and a little, odd pieces, and each length in every lane.
    for (const std::size_t chunk :
         {std::size_t{0}, std::size_t{65} << 10, std::size_t{1000}, std::size_t{63}}) {
        const auto digests = laneDigests(messages, chunk);
        for (std::size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(digests[i], md5::digestOf(messages[i]))
                << "length " << kLengths[i] << ", chunk " << chunk;
    }
}

// Eight lanes of one length all at once, then sets where one lane runs long beside short ones that are
// refilled many times, then a lane or two alone (the scalar rounds).
TEST(Md5Lanes, LanesOfUnequalLengthsRefilledAsOthersFinish) {
    const std::vector<std::vector<std::size_t>> sets = {
        std::vector<std::size_t>(8, 16384),
        {1u << 20, 64, 65, 4095, 0, 119, 120, 56, 55, 16385, 1, 63, 200000, 3, 70000, 9, 64, 128},
        {65537},
        {4096, 100000},
        std::vector<std::size_t>(40, 640),
    };
    unsigned variant = 100;
    for (const auto& lengths : sets) {
        std::vector<std::string> messages;
        messages.reserve(lengths.size());
        for (const std::size_t length : lengths)
            messages.push_back(messageOf(length, variant++));
        for (const std::size_t chunk : {std::size_t{0}, std::size_t{4096}, std::size_t{777}}) {
            const auto digests = laneDigests(messages, chunk);
            for (std::size_t i = 0; i < messages.size(); ++i)
                EXPECT_EQ(digests[i], md5::digestOf(messages[i]))
                    << "set of " << lengths.size() << ", message " << i << ", chunk " << chunk;
        }
    }
}

TEST(Md5Lanes, DigestsAreThoseOfMd5sum) {
    TempTree tree;
    std::vector<std::string> messages;
    std::vector<FILE*> oracles;
    for (unsigned i = 0; i < 4; ++i) {
        messages.push_back(messageOf(kLengths[(i * 5 + 3) % kLengths.size()], 500 + i));
        FILE* oracle = startMd5sum(tree.file("m" + std::to_string(i), messages.back()));
        if (!oracle) GTEST_SKIP() << "no md5sum here";
        oracles.push_back(oracle);
    }
    const auto digests = laneDigests(messages, 4096);
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(md5::digestToHex(digests[i]), finishMd5sum(oracles[i])) << "message " << i;
}

TEST(Md5, WholeFileBeyondFourGibibytes) {
    TempTree tree;
    const std::string path = tree.path("sparse.bin");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const bool sized = ftruncate(fd, (off_t{4} << 30) + 3) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "no 4 GiB sparse file here";
    FILE* oracle = startMd5sum(path);  // runs beside our own digest
    const auto ours = fileHex(path);
    const std::string expected =
        oracle ? finishMd5sum(oracle) : "4ca27e0aa2e7592739ca3de160d1c3a6";  // 4 GiB + 3 zeros
    EXPECT_EQ(ours, expected);
}

}  // namespace
