// One line stays one line: the lines the program writes (its logs, its journals, the lines it shows) hold
// paths, and a path may hold any byte but NUL. Control characters are written escaped, the backslash
// doubled, so that no file name can make two lines, nor pass for a line of another's making.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fopa {

// "\\" for a backslash, "\t", "\n", "\r", and "\xHH" for the other bytes below 0x20 and DEL; every other
// byte as it is (UTF-8 included).
std::string escapedLine(std::string_view text);
// The text escapedLine was given; nothing for a text it cannot have made.
std::optional<std::string> unescapedLine(std::string_view text);

}  // namespace fopa
