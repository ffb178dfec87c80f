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

// A planned-action line as text: its code, verb and paths, the code and verb without their padding and two
// blanks apart, as the preview lines them up.
std::string planLineText(std::string_view piece1, std::string_view piece2, std::string_view piece3,
                         std::string_view piece4);
// The kind of a planned action as a word, from its verb: what the preview tells by colour ("copie",
// "suppression", "déplacement", "création", "rien", "refus"; "autre" for a verb of no action).
std::string kindWordOf(std::string_view verb);

}  // namespace fopa
