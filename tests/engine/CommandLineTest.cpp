// Parsing of the command line: option names folded, values as written, the last value option gets "".
#include "engine/CommandLine.h"

#include <gtest/gtest.h>

namespace fopa::test {
namespace {

using cmdline::Flags;
using cmdline::Setting;
using cmdline::Target;

// Builds expected flags from pointers to members. isArgs is set in each result, so flags({}) means
// that arguments were given but raised no other flag, whereas the case without arguments has to
// use a plain Flags{}.
Flags flags(std::initializer_list<bool Flags::*> set) {
    Flags result;
    result.isArgs = true;
    for (bool Flags::*flag : set)
        result.*flag = true;
    return result;
}

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    Flags flags;
    // Compared as a vector, so order and repeats count: batThenBat1 expects Bat1 twice, first from
    // the directory, then with its own path.
    std::vector<Setting> settings;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in its
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, SetsFlagsAndControlsInArgumentOrder) {
    const ParseCase& c = GetParam();
    const cmdline::Parsed parsed = cmdline::parse(c.arguments);
    EXPECT_EQ(parsed.flags, c.flags);
    EXPECT_EQ(parsed.settings, c.settings);
}

// Built with the function the -bat cases depend on, so those cases check which settings come out
// and in what order; the literal file names are checked in a test of their own.
const std::string kBat1 = cmdline::scriptInDirectory("/out", 1);
const std::string kBat2 = cmdline::scriptInDirectory("/out", 2);
const std::string kBat3 = cmdline::scriptInDirectory("/out", 3);

// Some cases show rules that are easy to break. "-x" raises isCompute as well as isExecute, while
// "-c" raises isCompute alone. A value option takes the next argument whatever it looks like: in
// "-r1 -q -c" the value is "-q", so isQuit stays off. A value option at the very end still gives
// its setting, with "". Unknown arguments are skipped without an error. The lambda turns each name
// into part of the test's name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    testing::Values(
        ParseCase{"none", {}, Flags{}, {}},
        ParseCase{"nightly",
                  {"-r1", "/src", "-r2", "/bak", "-p", "nightly", "-x", "-logok", "/ok.txt", "-q"},
                  flags({&Flags::isExecute, &Flags::isCompute, &Flags::isLogOk, &Flags::isQuit}),
                  {{Target::R1, "/src"},
                   {Target::R2, "/bak"},
                   {Target::Profile, "nightly"},
                   {Target::LogOk, "/ok.txt"}}},
        ParseCase{"upperCaseNames", {"-C", "-X"}, flags({&Flags::isCompute, &Flags::isExecute}), {}},
        ParseCase{"valuesKeepTheirCase",
                  {"-R1", "/Src", "-P", "NightLY"},
                  flags({}),
                  {{Target::R1, "/Src"}, {Target::Profile, "NightLY"}}},
        ParseCase{"valueThatLooksLikeAnOption",
                  {"-r1", "-q", "-c"},
                  flags({&Flags::isCompute}),
                  {{Target::R1, "-q"}}},
        ParseCase{"lastValueOptionGetsEmpty", {"-q", "-r1"}, flags({&Flags::isQuit}), {{Target::R1, ""}}},
        ParseCase{
            "logWithoutExecute", {"-logok", "x.txt"}, flags({&Flags::isLogOk}), {{Target::LogOk, "x.txt"}}},
        ParseCase{"logBadAtTheEnd", {"-logbad"}, flags({&Flags::isLogBad}), {{Target::LogBad, ""}}},
        ParseCase{"batAlone",
                  {"-bat", "/out"},
                  flags({&Flags::isBatAll}),
                  {{Target::Bat1, kBat1}, {Target::Bat2, kBat2}, {Target::Bat3, kBat3}}},
        ParseCase{
            "batThenBat1",
            {"-bat", "/out", "-BAT1", "/one.sh"},
            flags({&Flags::isBatAll, &Flags::isBat1}),
            {{Target::Bat1, kBat1}, {Target::Bat2, kBat2}, {Target::Bat3, kBat3}, {Target::Bat1, "/one.sh"}}},
        ParseCase{"bat2And3",
                  {"-bat2", "/2", "-bat3", "/3"},
                  flags({&Flags::isBat2, &Flags::isBat3}),
                  {{Target::Bat2, "/2"}, {Target::Bat3, "/3"}}},
        ParseCase{"stopRunAndShow",
                  {"-f", "-s", "-x", "-q"},
                  flags({&Flags::isShowRun, &Flags::isExecute, &Flags::isCompute, &Flags::isQuit}),
                  {{Target::StopRunOff, ""}}},
        ParseCase{"undoUnattended", {"-UNDO", "-q"}, flags({&Flags::isUndo, &Flags::isQuit}), {}},
        ParseCase{"unknownIsPassedOver", {"--help", "-qq", "q", "-"}, flags({}), {}},
        ParseCase{"onlyAsciiFolds", {"-\xC3\x89", "-Q"}, flags({&Flags::isQuit}), {}}),
    [](const testing::TestParamInfo<ParseCase>& testCase) { return std::string(testCase.param.name); });

TEST(CommandLine, ABatDirectoryNamesThisPlatformsScripts) {
    EXPECT_EQ(cmdline::scriptInDirectory("/out", 1), "/out/actions1.sh");
    EXPECT_EQ(cmdline::scriptInDirectory("/out", 3), "/out/actions3.sh");
}

// An empty line stands for a scan that can be planned from. The side in the text comes from the
// argument and the path from the scan, which is why the last check reads R1 with "/r2".
TEST(CommandLine, AScanThatCannotBePlannedFromGivesAFailureLine) {
    SideScan scan;
    scan.directory = "/r2";
    EXPECT_EQ(cmdline::scanFailureLine(Side::R2, scan), "");
    // The line gives the number of unreadable directories, 2 here, and the scanned root, not their
    // paths.
    scan.report.unreadableDirs = {"/r2/a", "/r2/b"};
    EXPECT_EQ(cmdline::scanFailureLine(Side::R2, scan),
              "Parcours de R2 incomplet : 2 sous-répertoire(s) illisible(s) -> Recherche annulée \"/r2\"");
    // The unreadable directories are still recorded at this point, so this also checks that a
    // missing root takes precedence over them.
    scan.missing = true;
    EXPECT_EQ(cmdline::scanFailureLine(Side::R1, scan),
              "Répertoire R1 introuvable -> Recherche annulée \"/r2\"");
}

}  // namespace
}  // namespace fopa::test
