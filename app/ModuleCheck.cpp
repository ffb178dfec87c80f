#include "app/ModuleCheck.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/MessageCatalogue.h"

namespace fopa::window {
namespace {

// SHA-256 (FIPS 180-4), only to compare the module with the digest the build took of it (CMake's
// file(SHA256)); the executable has no other use for it, so it lives here rather than in core/.
class Sha256 {
public:
    void update(const unsigned char* data, std::size_t length) {
        length_ += length;
        while (length > 0) {
            const std::size_t taken = std::min(length, sizeof block_ - filled_);
            std::memcpy(block_ + filled_, data, taken);
            filled_ += taken;
            data += taken;
            length -= taken;
            if (filled_ == sizeof block_) {
                compress();
                filled_ = 0;
            }
        }
    }

    std::string hex() {
        const std::uint64_t bits = length_ * 8;
        const unsigned char one = 0x80, zero = 0;
        update(&one, 1);
        while (filled_ != 56)
            update(&zero, 1);
        unsigned char count[8];
        for (int i = 0; i < 8; ++i)
            count[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        update(count, sizeof count);
        std::string text;
        for (const std::uint32_t word : state_)
            for (int shift = 28; shift >= 0; shift -= 4)
                text += "0123456789abcdef"[(word >> shift) & 0xf];
        return text;
    }

private:
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void compress() {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t{block_[4 * i]} << 24 | std::uint32_t{block_[4 * i + 1]} << 16 |
                   std::uint32_t{block_[4 * i + 2]} << 8 | std::uint32_t{block_[4 * i + 3]};
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::uint32_t result[8] = {a, b, c, d, e, f, g, h};
        for (int i = 0; i < 8; ++i)
            state_[i] += result[i];
    }

    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char block_[64] = {};
    std::size_t filled_ = 0;
    std::uint64_t length_ =
        0;  // bytes of the message; the padding's own bytes are counted too, after the fact
};

std::string failed(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

constexpr const char* kNotThisBuild = "tronqué ou d'une autre construction";

// Why the file behind `fd` is not exactly `built`, or nothing when it is. Read to its end through the
// descriptor, so that what is compared is what the loader will map; a file that grows or shrinks while it
// is read is not the module either.
std::optional<std::string> difference(int fd, const Built& built) {
    Sha256 sha;
    std::vector<unsigned char> buffer(1 << 20);
    std::uint64_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed("illisible");
        if (got == 0) break;
        offset += static_cast<std::uint64_t>(got);
        if (offset > built.size) return kNotThisBuild;
        sha.update(buffer.data(), static_cast<std::size_t>(got));
    }
    if (offset != built.size || sha.hex() != built.sha256) return kNotThisBuild;
    return std::nullopt;
}

std::variant<int, std::string> refused(int fd, std::string reason) {
    close(fd);
    return reason;
}

}  // namespace

std::variant<int, std::string> openChecked(const std::string& path, const Built& built) {
    // Looked at by name first so that a device or a FIFO is never opened at all, even without blocking.
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0) return failed("illisible");
    if (S_ISLNK(named.st_mode)) return std::string("est un lien symbolique, pas un fichier ordinaire");
    if (!S_ISREG(named.st_mode)) return std::string("n'est pas un fichier ordinaire");
    // What counts is what the descriptor holds: the name may have been replaced since lstat().
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) return std::string("est un lien symbolique, pas un fichier ordinaire");
    if (fd < 0) return failed("illisible");
    struct stat opened {};
    if (fstat(fd, &opened) != 0) return refused(fd, failed("illisible"));
    if (!S_ISREG(opened.st_mode)) return refused(fd, "n'est pas un fichier ordinaire");
    // Anyone else who could write the file could run code as the user who starts the window, and a file
    // changed after the check below would be mapped as it is then.
    if (opened.st_uid != 0 && opened.st_uid != geteuid())
        return refused(fd, "appartient à un autre utilisateur (uid " + std::to_string(opened.st_uid) + ")");
    if ((opened.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refused(fd, "est modifiable par d'autres que son propriétaire");
    // Checked before reading: a truncated module is refused without being read, and it is never mapped,
    // which would end the program with SIGBUS at the first page past its end.
    if (static_cast<std::uint64_t>(opened.st_size) != built.size) return refused(fd, kNotThisBuild);
    if (std::optional<std::string> reason = difference(fd, built)) return refused(fd, std::move(*reason));
    return fd;
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

namespace {

// What the loader says of a file after its name ("OBJECT: marker rest"), when it says `marker`.
struct Said {
    std::string object;  // the file spoken of: the module as it was opened, or a library, by path or name
    std::string_view rest;
};

std::optional<Said> saying(std::string_view said, std::string_view marker) {
    const std::size_t at = said.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    return Said{std::string(said.substr(0, at)), said.substr(at + marker.size())};
}

// The error number whose untranslated description is `text`, or 0.
int errorNamed(std::string_view text) {
    for (int error = 1; error < 256; ++error)
        if (const char* description = strerrordesc_np(error); description && text == description)
            return error;
    return 0;
}

std::string errorWords(std::string_view text) {
    const int error = errorNamed(text);
    return error != 0 ? platform::errorText(error) : std::string(text);
}

// A C++ symbol as its declaration reads; any other name as it is.
std::string demangled(std::string_view symbol) {
    std::string name(symbol);
    int status = 0;
    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (!readable) return name;
    std::string text(readable);
    std::free(readable);
    return text;
}

// The loader's own words for a reason this file does not recognise, in French where glibc's catalogue has
// them: its messages are the catalogue's keys, followed by an error's description for some.
std::string systemWords(std::string_view reason) {
    static const platform::posix::MessageCatalogue french =
        platform::posix::MessageCatalogue::load("/usr/share/locale/fr/LC_MESSAGES/libc.mo");
    const auto translated = [&](std::string_view original) {
        const std::optional<std::string_view> text = french.find(original);
        return std::string(text ? *text : original);
    };
    if (const std::optional<std::string_view> whole = french.find(reason)) return std::string(*whole);
    const std::size_t colon = reason.rfind(": ");
    if (colon != std::string_view::npos && errorNamed(reason.substr(colon + 2)) != 0)
        return translated(reason.substr(0, colon)) + " : " + errorWords(reason.substr(colon + 2));
    return std::string(reason);
}

}  // namespace

std::string loaderReason(std::string_view said, std::string_view openedAs) {
    const auto ofModule = [&](const Said& about) { return about.object == openedAs; };
    const std::string dependency = "une bibliothèque dont il dépend";
    if (const auto about = saying(said, ": cannot open shared object file: ")) {
        if (ofModule(*about)) return "le chargeur ne peut pas l'ouvrir (" + errorWords(about->rest) + ")";
        if (errorNamed(about->rest) == ENOENT) return dependency + " est introuvable : " + about->object;
        return dependency + " ne s'ouvre pas : " + about->object + " (" + errorWords(about->rest) + ")";
    }
    if (const auto about = saying(said, ": file too short"); about && about->rest.empty())
        return ofModule(*about) ? "module incomplet"
                                : "le fichier d'" + dependency + " est incomplet : " + about->object;
    if (const auto about = saying(said, ": invalid ELF header"); about && about->rest.empty())
        return ofModule(*about)
                   ? "ce n'est pas une bibliothèque"
                   : "le fichier d'" + dependency + " n'est pas une bibliothèque : " + about->object;
    if (const auto about = saying(said, ": wrong ELF class: "))
        return ofModule(*about) ? "bibliothèque d'une autre architecture"
                                : dependency + " est d'une autre architecture : " + about->object;
    // "LIBRARY: version `Qt_6.4' not found (required by …)": not the library the module was built with.
    if (const auto about = saying(said, ": version `");
        about && about->rest.find('\'') != std::string_view::npos)
        return dependency + " est d'une autre version : " + about->object + " n'a pas la version " +
               std::string(about->rest.substr(0, about->rest.find('\'')));
    // "OBJECT: undefined symbol: NAME[, version V]": some library has not the symbol the build found in it.
    if (const auto about = saying(said, ": undefined symbol: "))
        return dependency + " est d'une autre version (symbole absent : " +
               demangled(about->rest.substr(0, about->rest.find(", version "))) + ")";
    if (said.empty()) return "refusé par le chargeur, sans raison donnée";
    if (said.starts_with(openedAs) && said.substr(openedAs.size()).starts_with(": "))
        return systemWords(said.substr(openedAs.size() + 2));
    const std::size_t colon = said.find(": ");
    if (colon == std::string_view::npos) return systemWords(said);
    return std::string(said.substr(0, colon)) + " : " + systemWords(said.substr(colon + 2));
}

}  // namespace fopa::window
