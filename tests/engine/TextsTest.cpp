// The long texts of the window, line by line, against their documented wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Texts.h"

namespace fopa::test {
namespace {

// Cuts a text at each "\r\n" and drops the separator, so the tests can pick a line by position. N
// separators give N + 1 lines: "a\r\nb" gives two, a text ending in "\r\n" gives a last empty
// line, and an empty text gives one empty line. A lone '\n' stays inside its line.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        // Without a further separator, end is npos and the huge count is cut to what is left, so
        // the last line needs no case of its own.
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 2;
    }
}

struct LineCase {
    const char* text;
    std::string_view whole;
    // Lines of the whole text, repeated on each row of that text: adding or removing a line
    // changes them all.
    std::size_t lineCount;
    std::size_t number;  // 1-based
    const char* expected;
};

// Compared byte for byte: leading tabs, trailing spaces and the encoding of accents count.
const LineCase kLines[] = {
    {"main help", texts::kMainHelp, 31, 1, "..:: AIDE PAGE PRINCIPALE ::.."},
    // The examples are paths of this system: no drive letters, a network share under its mount point.
    {"main help", texts::kMainHelp, 31, 9, " * répertoire local (sur votre machine [/home/...])."},
    {"main help", texts::kMainHelp, 31, 11, " * répertoire distant (sur le réseau [/mnt/nas/...])."},
    {"main help", texts::kMainHelp, 31, 31,
     " * Vous pouvez également supprimer/importer le profil sélectionné."},
    {"files help", texts::kFilesHelp, 22, 1, "..:: AIDE FICHIERS ::.."},
    {"files help", texts::kFilesHelp, 22, 8, " différent, les fichiers doivent avoir un nom différent."},
    {"files help", texts::kFilesHelp, 22, 12,
     "Exemple de chemin relatif et absolu si R1 = '/data/R1/' et Fichier = '/data/R1/rep/fic1.txt'."},
    {"files help", texts::kFilesHelp, 22, 13, "Chemin Relatif : '/rep/' et Chemin Absolu '/data/R1/rep/'."},
    {"files help", texts::kFilesHelp, 22, 22, " * Cliquez sur une 'croix rouge' et vous pourrez le créer."},
    {"introduction", texts::kIntroduction, 14, 1,
     "___|  INTRODUCTION  |____________________________________________________________________"},
    {"introduction", texts::kIntroduction, 14, 3,
     "\tCe petit logiciel permet de réaliser rapidement toutes sortes de manipulations, sur des répertoires "
     "et "
     "des fichiers. Son fonctionnement se veut le plus simple possible, parcourez les onglets dans "
     "l'ordre. "},
    {"introduction", texts::kIntroduction, 14, 9, "\t[BA.01] [CA.02] [EA.01] [FA.02] [GA.08]"},
    {"introduction", texts::kIntroduction, 14, 14,
     "\tSans oublier de toujours spécifier le même répertoire pour RA, RC, RD, RF et RGc"},
};

TEST(Texts, LinesReadAsDocumented) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(std::string(c.text) + " line " + std::to_string(c.number));
        const std::vector<std::string> lines = linesOf(c.whole);
        // Fatal, since the next line indexes without a bounds check: number 31 reads lines[30].
        ASSERT_EQ(lines.size(), c.lineCount);
        EXPECT_EQ(lines[c.number - 1], c.expected);
    }
}

TEST(Texts, IntroductionEndsItsFourthLineWithAContactAddress) {
    const std::string line = linesOf(texts::kIntroduction)[3];
    const std::string lead = "Ce logiciel est en test, pour un report de bug : ";
    const std::size_t at = line.find(lead);
    // Must stop here when the lead is absent: npos + lead.size() would wrap round to a small
    // offset and the search below would start there.
    ASSERT_NE(at, std::string::npos);
    // Only an '@' somewhere after the lead is required; the address is not compared.
    EXPECT_NE(line.find('@', at + lead.size()), std::string::npos);
}

// Drive letters and backslash-separated paths mean nothing on this system.
TEST(Texts, HelpTextsNameNoWindowsPath) {
    // The first 30 bytes hold the title line, which tells the two texts apart in a failure.
    for (const std::string_view text : {texts::kMainHelp, texts::kFilesHelp})
        EXPECT_EQ(text.find('\\'), std::string_view::npos) << text.substr(0, 30);
}

TEST(Texts, CaptionCarriesTheVersion) {
    EXPECT_EQ(texts::kVersion, "0.9.8");
    // The caption is compared whole, so a new version number changes both expectations.
    EXPECT_EQ(texts::windowCaption(), "Folderpact v0.9.8 (aKa FoPa - 04 nov 2005)");
}

}  // namespace
}  // namespace fopa::test
