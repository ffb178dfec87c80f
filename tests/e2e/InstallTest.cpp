// The program installed into a prefix with cmake --install: the files a desktop needs are in place and
// valid, the program stripped as a Debian package ships it, and the installed program, run unattended, keeps
// its files where its layout says: in the user's XDG directories when installed, beside itself when portable.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/e2e/Program.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

constexpr const char* kAppId = "org.folderpact.Folderpact";

// The exit status of the program, or a negative value when it could not run or had to be killed; what it
// said is passed on, so that a failing case shows it.
int runProgram(const std::string& program, std::vector<std::string> arguments,
               const std::vector<std::string>& environment) {
    const Ran ran = test::runProgram(program, std::move(arguments), environment);
    std::fputs(ran.out.c_str(), stdout);
    std::fputs(ran.err.c_str(), stderr);
    return ran.status;
}

// "stripped" for an ELF file without a symbol table (what strip takes away, its debugging information with
// it), "not stripped" for one with it, "not ELF" for anything else.
std::string symbolsOf(const std::string& path) {
    const std::string bytes = readFile(path);
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header || bytes.compare(0, SELFMAG, ELFMAG) != 0) return "not ELF";
    std::memcpy(&header, bytes.data(), sizeof header);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        const std::size_t at = header.e_shoff + i * header.e_shentsize;
        if (at + sizeof section > bytes.size()) return "not ELF";
        std::memcpy(&section, bytes.data() + at, sizeof section);
        if (section.sh_type == SHT_SYMTAB) return "not stripped";
    }
    return "stripped";
}

// This process's environment on the offscreen platform, with what the case sets in place of the same names.
std::vector<std::string> windowEnvironmentWith(std::vector<std::string> overrides) {
    overrides.insert(overrides.begin(), "QT_QPA_PLATFORM=offscreen");
    return environmentWith(overrides);
}

// Copies R1 over R2: what a profile found in the right store does.
std::string mirrorProfile(const std::string& name) {
    return "[" + name +
           "]\r\nisSaveDir=0\r\nisSaveALL=0\r\ncbDblNom=0\r\nAA=0\r\nBA=2\r\nCA=1\r\nEA=2\r\nFA=1\r\nGA=6\r\n"
           "GB=0\r\nGC=0\r\n";
}

// Every directory and file below root open to everybody, so an unprivileged run can use the trees.
void openToEverybody(const std::string& root) {
    chmod(root.c_str(), 0777);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
}

class Installed : public testing::Test {
protected:
    static void SetUpTestSuite() {
        prefixTree_ = new TempTree;
        // Open to the unprivileged user that runs the installed program, as a system prefix is.
        chmod(prefixTree_->root().c_str(), 0755);
        installed_ = runProgram(FOPA_CMAKE, {"--install", FOPA_BUILD, "--prefix", prefix()},
                                windowEnvironmentWith({})) == 0;
    }
    static void TearDownTestSuite() {
        chmod(bin().c_str(), 0755);
        delete prefixTree_;
        prefixTree_ = nullptr;
    }
    static std::string prefix() { return prefixTree_->path("prefix"); }
    static std::string bin() { return prefix() + "/bin"; }
    static std::string program() { return bin() + "/folderpact"; }

    void SetUp() override {
        // Checked here: a failure in SetUpTestSuite would only skip the tests.
        ASSERT_TRUE(installed_) << "cmake --install failed";
        tree_.file("r1/a.txt", "a");
        tree_.file("r1/sub/b.txt", "b");
        tree_.dir("r2");
        openToEverybody(tree_.root());
    }
    void TearDown() override {
        chmod(bin().c_str(), 0755);
        std::filesystem::remove(bin() + "/fopa.ini");
    }
    std::vector<std::string> environment() const {
        // The journals go where the user's home puts them (an empty XDG_STATE_HOME is ignored).
        return windowEnvironmentWith({"HOME=" + tree_.path("home"), "XDG_CONFIG_HOME=" + tree_.path("config"),
                                      "XDG_DATA_HOME=" + tree_.path("data"), "XDG_STATE_HOME=", "LANGUAGE="});
    }
    int mirror(const std::string& profile) const {
        return runProgram(program(),
                          {"-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-p", profile, "-x", "-f", "-q"},
                          environment());
    }

    static TempTree* prefixTree_;
    static bool installed_;
    TempTree tree_;
};

TempTree* Installed::prefixTree_ = nullptr;
bool Installed::installed_ = false;

TEST_F(Installed, TheDesktopFindsTheProgramItsEntryIconAndMetadata) {
    const std::string share = prefix() + "/share/";
    const std::string desktop = share + "applications/" + kAppId + ".desktop";
    const std::string icon = share + "icons/hicolor/scalable/apps/" + kAppId + ".svg";
    const std::string metainfo = share + "metainfo/" + kAppId + ".metainfo.xml";
    EXPECT_EQ(access(program().c_str(), X_OK), 0);
    // The window's module in the library directory, where the program looks when none is beside it.
    EXPECT_TRUE(exists(prefix() + "/" + FOPA_WINDOW_MODULE_DIR + "/folderpact-window.so"));
    EXPECT_FALSE(exists(bin() + "/folderpact-window.so"));
    for (const std::string& file : {desktop, icon, metainfo})
        EXPECT_TRUE(exists(file)) << file;
    EXPECT_NE(readFile(desktop).find("\nExec=folderpact\n"), std::string::npos);
    EXPECT_NE(readFile(desktop).find(std::string("\nIcon=") + kAppId + "\n"), std::string::npos);
    EXPECT_NE(readFile(icon).find("<svg"), std::string::npos);
    // The validators of the desktop's own tools (tools/setup.sh installs them).
    EXPECT_EQ(runProgram("desktop-file-validate", {desktop}, windowEnvironmentWith({})), 0);
    EXPECT_EQ(runProgram("appstreamcli", {"validate", "--no-net", metainfo}, windowEnvironmentWith({})), 0);
}

// Installed as a Debian package ships a program: stripped (the build tree keeps its symbols), and still
// itself. The module was stripped when it was built and is installed as it is, byte for byte, since the
// program opens nothing else.
TEST_F(Installed, TheProgramIsInstalledStripped) {
    EXPECT_EQ(symbolsOf(FOPA_EXECUTABLE), "not stripped");
    EXPECT_EQ(symbolsOf(program()), "stripped");
    const std::string module = prefix() + "/" + FOPA_WINDOW_MODULE_DIR + "/folderpact-window.so";
    EXPECT_EQ(symbolsOf(module), "stripped");
    EXPECT_TRUE(readFile(module) == readFile(FOPA_WINDOW_MODULE));
    const Ran version = test::runProgram(program(), {"--version"}, windowEnvironmentWith({}));
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(version.out.starts_with("Folderpact v")) << version.out;
}

// man finds the two pages where the install puts them, reads them without a warning, and the program's page
// tells every option its help lists.
TEST_F(Installed, TheManualPagesAreInstalledAndReadCleanly) {
    const std::string page1 = prefix() + "/share/man/man1/folderpact.1";
    const std::string page5 = prefix() + "/share/man/man5/fopa.ini.5";
    const Ran help = test::runProgram(program(), {"--help"}, environmentWith({}));
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("man folderpact"), std::string::npos) << help.out;
    // The options are the words that begin with a dash at the head of the help's indented lines.
    const std::string roff = readFile(page1);
    std::size_t options = 0;
    for (std::size_t at = help.out.find("\n  -"); at != std::string::npos;
         at = help.out.find("\n  -", at + 1)) {
        const std::string line = help.out.substr(at + 3, help.out.find('\n', at + 1) - at - 3);
        for (std::size_t word = 0; word < line.size() && line[word] == '-';) {
            const std::size_t end = line.find_first_of(", ", word);
            std::string escaped;
            for (const char c : line.substr(word, end - word))
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(roff.find(escaped), std::string::npos) << line.substr(word, end - word);
            ++options;
            word = line.find_first_not_of(", ", end);
        }
    }
    EXPECT_GE(options, 17u);
    for (const std::string& page : {page1, page5}) {
        const Ran read =
            test::runProgram("man", {"--warnings", "-l", page}, environmentWith({"MANWIDTH=100"}));
        if (read.status == -2) GTEST_SKIP() << "no man to read the pages with";
        EXPECT_EQ(read.status, 0) << page;
        EXPECT_EQ(read.err, "") << page;
        EXPECT_NE(read.out.find(page == page1 ? "NOM" : "CLÉS"), std::string::npos) << read.out;
    }
}

// cpack makes a Debian package of the same files, with the libraries and the platform plugins it needs.
TEST_F(Installed, CpackMakesADebianPackageOfTheProgram) {
    const std::string out = tree_.dir("deb");
    ASSERT_EQ(runProgram(FOPA_CPACK,
                         {"-G", "DEB", "--config", std::string(FOPA_BUILD) + "/CPackConfig.cmake", "-B", out},
                         windowEnvironmentWith({})),
              0);
    std::string deb;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << "no package in " << out;
    const std::string fields = tree_.path("fields"), files = tree_.path("files");
    ASSERT_EQ(runProgram("sh", {"-c", "dpkg-deb -f \"$0\" Package Depends Recommends > \"$1\"", deb, fields},
                         windowEnvironmentWith({})),
              0);
    ASSERT_EQ(runProgram("sh", {"-c", "dpkg-deb -c \"$0\" > \"$1\"", deb, files}, windowEnvironmentWith({})),
              0);
    const std::string control = readFile(fields), listing = readFile(files);
    EXPECT_NE(control.find("Package: folderpact"), std::string::npos) << control;
    for (const char* dependency : {"qt6-qpa-plugins", "libqt6widgets6", "libc6"})
        EXPECT_NE(control.find(dependency), std::string::npos) << dependency << " in " << control;
    EXPECT_NE(control.find("qt6-translations-l10n"), std::string::npos) << control;
    for (const std::string& path :
         {std::string("./usr/bin/folderpact"),
          "./usr/" + std::string(FOPA_WINDOW_MODULE_DIR) + "/folderpact-window.so",
          "./usr/share/applications/" + std::string(kAppId) + ".desktop",
          "./usr/share/icons/hicolor/scalable/apps/" + std::string(kAppId) + ".svg",
          "./usr/share/metainfo/" + std::string(kAppId) + ".metainfo.xml",
          std::string("./usr/share/man/man1/folderpact.1"), std::string("./usr/share/man/man5/fopa.ini.5")})
        EXPECT_NE(listing.find(path + "\n"), std::string::npos) << path;
    const std::string unpacked = tree_.path("unpacked");
    ASSERT_EQ(runProgram("dpkg-deb", {"-x", deb, unpacked}, windowEnvironmentWith({})), 0);
    EXPECT_EQ(symbolsOf(unpacked + "/usr/bin/folderpact"), "stripped");
    EXPECT_TRUE(readFile(unpacked + "/usr/" + FOPA_WINDOW_MODULE_DIR + "/folderpact-window.so") ==
                readFile(FOPA_WINDOW_MODULE));
}

// Installed where the user cannot write, with a store beside the program that is not the user's: the run
// reads the user's store and writes nothing beside the program.
TEST_F(Installed, RunByAUserItKeepsItsFilesInTheUsersXdgDirectories) {
    tree_.file("config/folderpact/fopa.ini", mirrorProfile("Chosen"));
    tree_.dir("home");
    openToEverybody(tree_.root());
    {
        std::ofstream beside(bin() + "/fopa.ini");
        beside << mirrorProfile("Beside");
    }
    ASSERT_EQ(chmod(bin().c_str(), 0555), 0);
    const Tree prefixBefore = treeOf(prefix(), kEverything);
    // The store beside the program is not the user's: its profile is not found, and nothing is copied.
    runUnprivileged([&] { return mirror("Beside"); });
    EXPECT_EQ(treeOf(tree_.path("r2")), Tree{});
    const int status = runUnprivileged([&] { return mirror("Chosen"); });
    ASSERT_NE(status, 125) << "could not drop privileges";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), treeOf(tree_.path("r1"), kContentsOnly));
    EXPECT_EQ(treeOf(prefix(), kEverything), prefixBefore);
    EXPECT_TRUE(std::filesystem::is_directory(tree_.path("data/folderpact")));
}

// Root can write anywhere: without a store beside it, the installed program is still not portable.
TEST_F(Installed, WithoutAStoreBesideItTheProgramIsNotPortable) {
    tree_.file("config/folderpact/fopa.ini", mirrorProfile("Chosen"));
    const Tree prefixBefore = treeOf(prefix(), kEverything);
    EXPECT_EQ(mirror("Chosen"), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), treeOf(tree_.path("r1"), kContentsOnly));
    EXPECT_EQ(treeOf(prefix(), kEverything), prefixBefore);
    EXPECT_TRUE(std::filesystem::is_directory(tree_.path("data/folderpact")));
}

// A writable directory that already holds fopa.ini: the portable layout, and the XDG directories untouched.
TEST_F(Installed, BesideAWritableProgramWithItsStoreTheLayoutIsPortable) {
    if (!runningAsRoot() && access(bin().c_str(), W_OK) != 0) GTEST_SKIP() << "the prefix is not writable";
    {
        std::ofstream beside(bin() + "/fopa.ini");
        beside << mirrorProfile("Beside");
    }
    EXPECT_EQ(mirror("Beside"), 0);
    EXPECT_EQ(treeOf(tree_.path("r2"), kContentsOnly), treeOf(tree_.path("r1"), kContentsOnly));
    EXPECT_FALSE(exists(tree_.path("config")));
    EXPECT_FALSE(exists(tree_.path("data")));
}

}  // namespace
}  // namespace fopa::test
