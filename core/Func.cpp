/*
 * Appends blank entries to a side's lists and fills them in place, a file's digest text being cut
 * to its fixed field.
 */
#include "core/Func.h"

#include <algorithm>
#include <utility>

namespace fopa {

void ShortText::assign(std::string_view text) {
    // Bounded before narrowing: 260 bytes give 16, where casting first would give 4.
    length_ = static_cast<std::uint8_t>(std::min(text.size(), chars_.size()));
    // Bytes past length_ keep their old content; view() stops before them.
    std::copy_n(text.data(), length_, chars_.data());
}

fic& addFic(Inventory& side, std::string path, std::string name, std::int64_t size, platform::Stamp stamp,
            std::string_view hash, bool hashed, Origin origin) {
    fic& entry = side.files.append();
    entry.path = std::move(path);
    entry.name = std::move(name);
    entry.size = size;
    entry.stamp = stamp;
    entry.hash.assign(hash);
    entry.hashed = hashed;
    entry.origin = origin;
    return entry;
}

rep& addRep(Inventory& side, std::string path, std::string name) {
    rep& entry = side.dirs.append();
    entry.path = std::move(path);
    entry.name = std::move(name);
    return entry;
}

}  // namespace fopa
