// Reading a message catalogue: the system's French one, hand-made ones in both byte orders, and damaged
// copies that must leave the catalogue empty rather than read out of bounds.
#include "platform/posix/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempTree.h"

namespace {

using platform::posix::MessageCatalogue;

const std::string kSystemFrench = "/usr/share/locale/fr/LC_MESSAGES/libc.mo";

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that.
std::string bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The value 28 is 0x1C and becomes 1C 00 00 00 in little-endian and 00 00 00 1C in big-endian
// order. The shifts run 0, 8, 16, 24 for the first and 24, 16, 8, 0 for the second.
void putWord(std::string& out, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        out.push_back(char((value >> shift) & 0xFF));
    }
}

// A catalogue of sorted (original, translation) pairs, laid out as msgfmt lays it out (no hash table).
std::string madeCatalogue(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian) {
    const auto count = std::uint32_t(pairs.size());
    // The header is seven words of 4 bytes. Each table entry takes 8 more, a length and an offset,
    // so four pairs put the translation table at 28 + 32 = 60 and the first text at 60 + 32 = 92.
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t textAt = translations + 8 * count;
    std::string tables, texts;
    std::vector<std::uint32_t> entries;
    // All originals come first and then all translations, so the two tables follow one another in
    // a single string, just as the offsets above expect.
    for (int side = 0; side < 2; ++side)
        for (const auto& pair : pairs) {
            const std::string& text = side == 0 ? pair.first : pair.second;
            // The length leaves out the closing NUL that is added below. Offsets count from the
            // start of the file, hence textAt plus the texts so far.
            putWord(tables, std::uint32_t(text.size()), bigEndian);
            putWord(tables, textAt + std::uint32_t(texts.size()), bigEndian);
            texts += text;
            texts.push_back('\0');
        }
    std::string out;
    // The first word is the format's magic number. It is written in the same byte order as the
    // rest, so a reader can tell the order from how it comes out. The last two words are the size
    // and offset of the hash table, both zero.
    for (const std::uint32_t word : {0x950412deu, 0u, count, originals, translations, 0u, 0u})
        putWord(out, word, bigEndian);
    return out + tables + texts;
}

// The pairs must stay sorted by the bytes of the original. The empty original comes first and its
// translation is the header that names the character set. The last pair gives its lengths by hand,
// as a NUL parts singular from plural: 8 + 1 + 10 = 19 and 10 + 1 + 12 = 23.
const std::vector<std::pair<std::string, std::string>> kPairs = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Is a directory", "Est un dossier"},
    {"No such file or directory", "Aucun fichier ou dossier de ce type"},
    {std::string("one file\0many files", 19), std::string("un fichier\0des fichiers", 23)},
};

TEST(MessageCatalogue, FindsTranslationsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const MessageCatalogue catalogue = MessageCatalogue::fromBytes(madeCatalogue(kPairs, bigEndian));
        ASSERT_FALSE(catalogue.empty());
        EXPECT_EQ(catalogue.find("No such file or directory"), "Aucun fichier ou dossier de ce type");
        EXPECT_EQ(catalogue.find("Is a directory"), "Est un dossier");
        EXPECT_EQ(catalogue.find("one file"), "un fichier");  // a text with plural forms: its singular
        // The start of a known text is not a match. "Zzz" below would sort between "No such..."
        // and "one file", so a search ends between two entries without a hit.
        EXPECT_EQ(catalogue.find("No such file"), std::nullopt);
        EXPECT_EQ(catalogue.find("Zzz"), std::nullopt);
    }
}

TEST(MessageCatalogue, RefusesWhatItCannotTrust) {
    std::vector<std::pair<std::string, std::string>> latin1 = kPairs;
    latin1[0].second = "Content-Type: text/plain; charset=ISO-8859-1\n";
    // Without its first pair the list is still sorted, so the missing header is the only thing
    // wrong with it.
    std::vector<std::pair<std::string, std::string>> headerless(kPairs.begin() + 1, kPairs.end());
    // Little-endian, so the byte changed at the start of a word is its lowest one.
    const std::string good = madeCatalogue(kPairs, false);
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string tableOutside = good;
    // Byte 16 starts the fifth word. The offset goes from 60 to 240, and the table's 32 bytes
    // would end at 272 in a file of 270 bytes.
    tableOutside[16] = char(0xF0);  // the translation table's offset far beyond the end
    std::string textOutside = good;
    textOutside[28 + 8 + 4] = char(0xF0);  // an original text's offset beyond the end
    std::string unterminated = good;
    unterminated.pop_back();  // the last translation loses its NUL
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"another character set", madeCatalogue(latin1, false)},
        {"no header", madeCatalogue(headerless, false)},
        {"bad magic", badMagic},
        {"table beyond the end", tableOutside},
        {"text beyond the end", textOutside},
        {"text without its NUL", unterminated},
        {"header cut short", good.substr(0, 20)},
    };
    for (const auto& c : cases) {
        const MessageCatalogue catalogue = MessageCatalogue::fromBytes(c.bytes);
        EXPECT_TRUE(catalogue.empty()) << c.name;
        // An empty catalogue must still take questions and answer that it knows nothing.
        EXPECT_EQ(catalogue.find("Is a directory"), std::nullopt) << c.name;
    }
    EXPECT_TRUE(MessageCatalogue::load("/nonexistent/libc.mo").empty());
}

// Any cut of the real file is either refused or still answers within its bytes (the sanitizers watch).
TEST(MessageCatalogue, TheSystemsFrenchCatalogueAndEveryCutOfIt) {
    const std::string whole = bytesOf(kSystemFrench);
    // Stops here when the language package is absent, with a hint on how to get it, before the
    // lookups fail for a less obvious reason.
    ASSERT_FALSE(whole.empty()) << "tools/setup.sh installs libc-l10n";
    const MessageCatalogue catalogue = MessageCatalogue::load(kSystemFrench);
    ASSERT_FALSE(catalogue.empty());
    EXPECT_EQ(catalogue.find("Permission denied"), "Permission non accordée");
    // Takes at most 97 cuts, spread evenly from length 0. The + 1 keeps the step above zero even
    // for a tiny file, where the division gives 0 and the loop would not end.
    for (std::size_t length = 0; length < whole.size(); length += whole.size() / 97 + 1) {
        const MessageCatalogue cut = MessageCatalogue::fromBytes(whole.substr(0, length));
        const auto found = cut.find("Permission denied");
        EXPECT_TRUE(!found || *found == "Permission non accordée") << length;
    }
}

}  // namespace
