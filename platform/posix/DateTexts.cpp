// Stamp texts in the user's short date and long time formats (LC_TIME of the current C locale).
#include <langinfo.h>

#include <ctime>
#include <vector>

#include "platform/Platform.h"

namespace platform {

namespace {

std::string formatStamp(Stamp stamp, nl_item format) {
    const std::tm tm = unpackStamp(stamp);
    const char* pattern = nl_langinfo(format);
    if (!pattern || !*pattern) return {};
    // strftime gives 0 both for "too small" and for an empty result: grow a few times, then accept "".
    for (std::size_t size = 64; size <= 4096; size *= 4) {
        std::vector<char> buffer(size);
        const std::size_t length = std::strftime(buffer.data(), buffer.size(), pattern, &tm);
        if (length > 0) return std::string(buffer.data(), length);
    }
    return {};
}

}  // namespace

std::string dateText(Stamp stamp) {
    return formatStamp(stamp, D_FMT);
}
std::string timeText(Stamp stamp) {
    return formatStamp(stamp, T_FMT);
}

}  // namespace platform
