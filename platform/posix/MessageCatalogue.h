// A GNU message catalogue (the .mo files of gettext) read whole into memory, to translate the system's own
// texts without depending on the user's locale settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

class MessageCatalogue {
public:
    // An empty catalogue when the file is missing, unreadable, malformed or not in UTF-8.
    static MessageCatalogue load(const std::string& path);
    static MessageCatalogue fromBytes(std::string bytes);

    bool empty() const { return count_ == 0; }
    // The translation of `original`, or nullopt when the catalogue has none.
    std::optional<std::string_view> find(std::string_view original) const;

private:
    struct Entry {
        std::uint32_t length;
        std::uint32_t offset;
    };
    bool readHeader();
    bool entriesInBounds() const;
    bool isUtf8() const;
    std::uint32_t word(std::size_t offset) const;
    Entry entry(std::uint32_t table, std::uint32_t index) const;
    std::string_view text(const Entry& entry) const;

    std::string bytes_;
    bool swapped_ = false;  // written on a machine of the other byte order
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;     // offset of the table of original texts
    std::uint32_t translations_ = 0;  // offset of the table of translations
};

}  // namespace platform::posix
