#include "platform/posix/MessageCatalogue.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::posix {

namespace {

constexpr std::uint32_t kMagic = 0x950412deu;
constexpr std::uint32_t kSwappedMagic = 0xde120495u;
constexpr std::size_t kHeaderSize = 28;  // magic, revision, count, two table offsets, hash size and offset
constexpr std::size_t kEntrySize = 8;    // length, offset

std::uint32_t byteSwapped(std::uint32_t value) {
    return __builtin_bswap32(value);
}

}  // namespace

MessageCatalogue MessageCatalogue::load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return {};
    return fromBytes(std::move(bytes));
}

MessageCatalogue MessageCatalogue::fromBytes(std::string bytes) {
    MessageCatalogue catalogue;
    catalogue.bytes_ = std::move(bytes);
    // Every offset is checked once here, so a damaged file can only make the catalogue empty.
    if (!catalogue.readHeader() || !catalogue.entriesInBounds() || !catalogue.isUtf8()) return {};
    return catalogue;
}

std::uint32_t MessageCatalogue::word(std::size_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return swapped_ ? byteSwapped(value) : value;
}

bool MessageCatalogue::readHeader() {
    if (bytes_.size() < kHeaderSize) return false;
    const std::uint32_t magic = word(0);
    if (magic == kSwappedMagic) {
        swapped_ = true;
    } else if (magic != kMagic) {
        return false;
    }
    if (word(4) >> 16 != 0) return false;  // a major revision this reader does not know
    count_ = word(8);
    originals_ = word(12);
    translations_ = word(16);
    const std::uint64_t tableSize = std::uint64_t(count_) * kEntrySize;
    return std::uint64_t(originals_) + tableSize <= bytes_.size() &&
           std::uint64_t(translations_) + tableSize <= bytes_.size();
}

MessageCatalogue::Entry MessageCatalogue::entry(std::uint32_t table, std::uint32_t index) const {
    const std::size_t at = std::size_t(table) + std::size_t(index) * kEntrySize;
    return {word(at), word(at + 4)};
}

// Each text is followed by a NUL that its length does not count.
bool MessageCatalogue::entriesInBounds() const {
    for (std::uint32_t i = 0; i < count_; ++i)
        for (const std::uint32_t table : {originals_, translations_}) {
            const Entry e = entry(table, i);
            if (std::uint64_t(e.offset) + e.length + 1 > bytes_.size() || bytes_[e.offset + e.length] != '\0')
                return false;
        }
    return true;
}

// A text with plural forms holds them one after another, separated by NULs: the first is the singular.
std::string_view MessageCatalogue::text(const Entry& entry) const {
    const std::string_view whole = std::string_view(bytes_).substr(entry.offset, entry.length);
    return whole.substr(0, whole.find('\0'));
}

// The translation of the empty text is the catalogue's header, which names its character set.
bool MessageCatalogue::isUtf8() const {
    if (count_ == 0) return false;
    const std::optional<std::string_view> header = find("");
    if (!header) return false;
    std::string lower(*header);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower.find("charset=utf-8") != std::string::npos;
}

// The original texts are sorted by byte value (as strcmp orders them), so a binary search finds one.
std::optional<std::string_view> MessageCatalogue::find(std::string_view original) const {
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const int order = text(entry(originals_, middle)).compare(original);
        if (order == 0) return text(entry(translations_, middle));
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

}  // namespace platform::posix
