/*
 * Rewrites text so that it holds no control byte and reads it back, and shapes the text of planned
 * actions. unescapedLine reverses what escapedLine writes, so an escape added to one has to be
 * added to the other. planLineText and kindWordOf stand apart from that pair: they share trimmed,
 * which drops the column padding, and escape nothing themselves.
 */
#include "engine/Lines.h"

#include <charconv>
#include <initializer_list>

namespace fopa {

std::string escapedLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative,
        // count as below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            // Two digits even for a small value, since the reader takes exactly two: byte 7 gives
            // \x07.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescapedLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end escapes nothing: the whole text is refused, not returned in
        // part.
        if (++i >= text.size()) return {};
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                // i stands on the x, so i + 2 must still be an index: \x1b has four bytes and 3 <
                // 4 passes, \x1 has three and is refused.
                if (i + 2 >= text.size()) return {};
                unsigned value = 0;
                const char* first = text.data() + i + 1;
                const auto [end, error] = std::from_chars(first, first + 2, value, 16);
                // from_chars stops without an error at the first byte that is no digit: "1g" would
                // give 1, and only the end pointer tells.
                if (error != std::errc() || end != first + 2) return {};
                out += static_cast<char>(value);
                i += 2;
                break;
            }
            default:
                return {};
        }
    }
    return out;
}

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

}  // namespace

std::string planLineText(std::string_view piece1, std::string_view piece2, std::string_view piece3,
                         std::string_view piece4) {
    // The code and the verb are padded to line up as columns; the paths read on as one phrase ("A vers B").
    std::string line;
    for (const std::string_view piece : {trimmed(piece1), trimmed(piece2)}) {
        if (piece.empty()) continue;
        if (!line.empty()) line += "  ";
        line += piece;
    }
    // Joined before trimming, so that blanks where the two pieces meet survive and only the outer
    // ones go.
    const std::string paths = std::string(piece3) + std::string(piece4);
    const std::string_view rest = trimmed(paths);
    if (!rest.empty()) line += (line.empty() ? "" : "  ") + std::string(rest);
    return line;
}

std::string kindWordOf(std::string_view verb) {
    struct Kind {
        std::string_view verb;
        std::string_view word;
    };
    static constexpr Kind kKinds[] = {
        {"Copier", "copie"},   {"Supprimer", "suppression"}, {"Déplacer", "déplacement"},
        {"Créer", "création"}, {"Ne Rien Faire", "rien"},    {"Refusé", "refus"},
    };
    const std::string_view text = trimmed(verb);
    for (const Kind& kind : kKinds)
        if (text.starts_with(kind.verb)) return std::string(kind.word);
    return "autre";
}

}  // namespace fopa
