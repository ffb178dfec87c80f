// Error texts, code-page conversion and the well-known directories.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <locale.h>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Platform.h"
#include "tests/support/Scoped.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::ScopedEnv;

// Compares small platform helpers with sources independent of them: fixed French texts and glibc's
// own French locale for errorText, listed byte strings for toOemCodePage, and the environment, the
// file system and the process limits for the rest. Tests that touch LANGUAGE or HOME put the old
// value back, through ScopedEnv or the HomeDirTest fixture, so that later tests see the
// environment unchanged.
TEST(ErrorText, OwnReasonsHaveFrenchTexts) {
    EXPECT_EQ(errorText(kErrSameFile), "La source et la cible sont le même fichier");
    EXPECT_EQ(errorText(kErrNotRegular), "Ce n'est pas un fichier ordinaire");
}

// The reasons the user reads most often, as glibc's French catalogue words them, whatever language the
// user's environment asks glibc for.
TEST(ErrorText, IsTheSystemsFrenchMessage) {
    // The cast gives the list's elements one common type, without which the braced list would not
    // compile. The null entry stands for LANGUAGE not being set.
    for (const char* language : {static_cast<const char*>(nullptr), "de", "en_US:en"}) {
        SCOPED_TRACE(language ? language : "no LANGUAGE");
        ScopedEnv env("LANGUAGE", language);
        EXPECT_EQ(errorText(ENOENT), "Aucun fichier ou dossier de ce type");
        EXPECT_EQ(errorText(EACCES), "Permission non accordée");
        EXPECT_EQ(errorText(ENOSPC), "Aucun espace disponible sur le périphérique");
    }
}

// glibc's own translation in a French locale is the oracle. LANGUAGE would win over that locale, so the
// comparison runs without it; errorText never depends on it.
TEST(ErrorText, AgreesWithTheFrenchLocaleWithoutTrailingBlanksOrPeriods) {
    // A locale object serves strerror_l alone, so the locale of the process stays as it is.
    const locale_t french = newlocale(LC_ALL_MASK, "fr_FR.UTF-8", locale_t(nullptr));
    ASSERT_NE(french, locale_t(nullptr)) << "tools/setup.sh generates the fr_FR.UTF-8 locale";
    ScopedEnv noLanguage("LANGUAGE", nullptr);
    for (int error = 1; error < 134; ++error) {
        const std::string text = errorText(error);
        const std::string system = strerror_l(error, french);
        ASSERT_FALSE(text.empty()) << error;
        // The cast matters for UTF-8: where char is signed, a last byte above 127 is negative and
        // would fail the comparison with 32.
        EXPECT_TRUE(static_cast<unsigned char>(text.back()) > 32 && text.back() != '.')
            << error << ": " << text;
        // The system's message must begin with our text, and the next check allows at most two
        // bytes after it, enough for a period and a blank.
        EXPECT_EQ(system.compare(0, text.size(), text), 0) << error << ": " << text << " / " << system;
        EXPECT_LE(system.size() - text.size(), 2u) << error << ": " << system;
    }
    freelocale(french);
}

TEST(ErrorText, ANumberTheSystemDoesNotKnowIsNamed) {
    EXPECT_EQ(errorText(99999), "Erreur inconnue 99999");
}

TEST(ToOemCodePage, ConvertsExactlyOrFails) {
    const struct {
        const char* utf8;
        std::optional<std::string> oem;
    } cases[] = {
        {"", ""},
        {"C:\\rep 100%\\a'b.txt", "C:\\rep 100%\\a'b.txt"},
        {"\xC3\xA9", "\x82"},  // é
        {"\xC3\x87"
         "a na\xC3\xAF"
         "ve \xC3\xBC\xC3\x9F",
         "\x80"
         "a na\x8B"
         "ve \x81\xE1"},                   // Ça naïve üß
        {"5 \xE2\x82\xAC", std::nullopt},  // the euro sign is not in CP850
        {"\xC5\x93", std::nullopt},        // œ neither
        {"caf\xFF", std::nullopt},         // not UTF-8
        {"caf\xC3", std::nullopt},         // cut in the middle of a character
    };
    for (const auto& c : cases) {
        std::string out;
        const bool converted = toOemCodePage(c.utf8, out);
        EXPECT_EQ(converted, c.oem.has_value()) << c.utf8;
        // The output is compared only after a success; its content after a failure is not tested.
        if (converted && c.oem) {
            EXPECT_EQ(out, *c.oem) << c.utf8;
        }
    }
}

TEST(ExecutableDir, IsTheDirectoryOfThisTestProgram) {
    const std::string dir = executableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), kSep);
    EXPECT_TRUE(fopa::test::exists(dir + "fopa_platform_tests"));
}

class HomeDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) saved_ = home;
    }
    void TearDown() override {
        if (saved_)
            setenv("HOME", saved_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // Empty when HOME was not set at all, which TearDown must tell from a HOME set to an empty
    // string.
    std::optional<std::string> saved_;
};

TEST_F(HomeDirTest, ComesFromHomeWithoutTrailingSeparator) {
    setenv("HOME", "/home/somebody/", 1);
    EXPECT_EQ(homeDir(), "/home/somebody");
    // The root is the exception to the trimming: without its only separator nothing would be left.
    setenv("HOME", "/", 1);
    EXPECT_EQ(homeDir(), "/");
}

TEST_F(HomeDirTest, FallsBackOnTheUserDatabase) {
    unsetenv("HOME");
    const std::string home = homeDir();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home.front(), kSep);
}

TEST(RaiseOpenFileLimit, LiftsTheSoftLimitToTheHardOne) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max == RLIM_INFINITY) GTEST_SKIP() << "no finite hard limit";
    // Half the hard limit puts the soft one below its target, so the call has something to do:
    // with a hard limit of 4096, the soft one goes to 2048 and must come back to 4096. The hard
    // limit is kept, since an unprivileged process could not raise it again.
    before.rlim_cur = before.rlim_max / 2;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    raiseOpenFileLimit();
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
}

}  // namespace
