// Names a volume takes for one file though their bytes differ: the same letters composed (NFC) or
// decomposed (NFD), as macOS and some SMB shares give them, and on a caseless volume (FAT, NTFS, SMB) the
// same letters in another case. Two-way synchronisation pairs such names as one file.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fopa::names {

// `text` with every base letter and combining mark of the Latin, Greek and Cyrillic scripts composed
// (Unicode NFC for those scripts); other bytes, malformed ones included, are kept as they are.
std::string composed(std::string_view text);

// The key under which a volume sees `text`: composed, and with `caseless` in lower case.
std::string nameKey(std::string_view text, bool caseless);

// How the spellings of two sides pair. `joined` maps each R2 path spelt otherwise than its one R1
// counterpart to R1's spelling; `apart` lists, "a, b" for each, the paths of one side that share a key:
// they stay apart and pair byte for byte (taken for one file, one of them would be lost).
struct Spellings {
    std::unordered_map<std::string, std::string> joined;
    std::vector<std::string> apart;
};
Spellings pairSpellings(const std::vector<std::string>& paths1, const std::vector<std::string>& paths2,
                        bool caseless);

}  // namespace fopa::names
