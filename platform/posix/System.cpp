// Error texts, code-page conversion and the well-known directories of a POSIX system.
#include <iconv.h>
#include <limits.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/MessageCatalogue.h"

namespace platform {

namespace {

// strerror_r comes in two flavours: XSI (returns int, fills the buffer) and GNU (returns the text).
[[maybe_unused]] const char* chosenText(int result, const char* buffer) {
    return result == 0 ? buffer : "";
}
[[maybe_unused]] const char* chosenText(const char* result, const char*) {
    return result;
}

std::string localeText(int error) {
    char buffer[256] = {};
    return chosenText(strerror_r(error, buffer, sizeof buffer), buffer);
}

// glibc's French catalogue, read directly: a French locale need not be generated on the machine, and the
// user's LANGUAGE setting, which would win over any locale we chose, plays no part.
const posix::MessageCatalogue& frenchCatalogue() {
    static const posix::MessageCatalogue catalogue =
        posix::MessageCatalogue::load("/usr/share/locale/fr/LC_MESSAGES/libc.mo");
    return catalogue;
}

// The program speaks French: the system's reason in French where glibc has it, else as the system says it.
std::string systemText(int error) {
    // The untranslated description is the key of the catalogue; a number without one is worded as glibc
    // words it.
    const char* original = strerrordesc_np(error);
    if (const auto french = frenchCatalogue().find(original ? original : "Unknown error "))
        return original ? std::string(*french) : std::string(*french) + std::to_string(error);
    return localeText(error);
}

void trimTrailingBlanksAndPeriods(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
}

}  // namespace

std::string errorText(OsError error) {
    std::string text;
    if (error == kErrSameFile)
        text = "La source et la cible sont le même fichier";
    else if (error == kErrNotRegular)
        text = "Ce n'est pas un fichier ordinaire";
    else if (error == kErrTargetWritten)
        text = "La cible a déjà été écrite depuis une autre source pendant cette exécution";
    else if (error == kErrLinkMet)
        text = "Lien symbolique non suivi";
    else if (error == kErrRootChanged)
        text = "Le répertoire racine a changé depuis l'analyse";
    else if (error == kErrNotPrivate)
        text = "N'appartient pas à l'utilisateur ou est accessible à d'autres utilisateurs";
    else if (error == kErrForeignLink)
        text = "Lien symbolique d'un autre utilisateur, non suivi";
    else if (error == kErrBusy)
        text = "Une autre exécution ou annulation est en cours";
    else if (error == kErrNotInMemory)
        text = "Les données ne sont pas en mémoire";
    else if (error == kErrSourceChanged)
        text = "La source a changé pendant la copie";
    else if (error == kErrNoTrash)
        text = "Aucune corbeille utilisable sur ce volume";
    else if (error == kErrTrashEntryGone)
        text = "Le fichier n'est plus dans la corbeille";
    else if (error == kErrTrashEntryChanged)
        text = "L'entrée de la corbeille a changé depuis l'exécution";
    else if (error == kErrInTrash)
        text = "Chemin dans une corbeille, qui n'est jamais écrite";
    else
        text = systemText(error);
    trimTrailingBlanksAndPeriods(text);
    return text;
}

namespace {

// Runs iconv into out (from `written` on), growing out on E2BIG. False on any character without an exact
// equivalent (EILSEQ, or a count of irreversible conversions) and on an incomplete sequence.
bool convertInto(iconv_t converter, char** in, std::size_t* inLeft, std::string& out, std::size_t& written) {
    for (;;) {
        char* target = out.data() + written;
        std::size_t targetLeft = out.size() - written;
        const std::size_t result = iconv(converter, in, inLeft, &target, &targetLeft);
        written = out.size() - targetLeft;
        if (result != static_cast<std::size_t>(-1)) return result == 0;
        if (errno != E2BIG) return false;
        out.resize(out.size() * 2);
    }
}

}  // namespace

bool toOemCodePage(std::string_view utf8, std::string& out, const char* codePage) {
    out.clear();
    // No //TRANSLIT: a character without an exact equivalent must fail, not turn into a look-alike.
    iconv_t converter = iconv_open(codePage, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    out.resize(utf8.size() + 16);  // enough for a single-byte code page
    std::size_t written = 0;
    const bool exact = convertInto(converter, &in, &inLeft, out, written) && inLeft == 0 &&
                       convertInto(converter, nullptr, nullptr, out, written);
    iconv_close(converter);
    out.resize(written);
    return exact;
}

std::string executableDir() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string(".") + kSep;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(length));
            return path.substr(0, path.rfind(kSep) + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

std::string passwordHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

}  // namespace

std::string homeDir() {
    const char* fromEnvironment = std::getenv("HOME");
    std::string home = fromEnvironment && *fromEnvironment ? fromEnvironment : passwordHome();
    while (home.size() > 1 && home.back() == kSep)
        home.pop_back();
    return home;
}

unsigned usableProcessors() {
    // A set sized for many processors: the fixed cpu_set_t stops at 1024.
    constexpr int kMostProcessors = 4096;
    cpu_set_t* set = CPU_ALLOC(kMostProcessors);
    if (!set) return 1;
    const std::size_t size = CPU_ALLOC_SIZE(kMostProcessors);
    CPU_ZERO_S(size, set);
    const int count = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set)
                                                           : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    CPU_FREE(set);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

std::uint64_t openFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY ? std::uint64_t{1} << 20 : std::uint64_t{limit.rlim_cur};
}

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    rlim_t wanted = limit.rlim_max;
    if (wanted == RLIM_INFINITY) {
        // Linux refuses an infinite descriptor limit; the ceiling is fs.nr_open.
        std::ifstream nrOpen("/proc/sys/fs/nr_open");
        unsigned long ceiling = 0;
        if (!(nrOpen >> ceiling) || ceiling <= limit.rlim_cur) return;
        wanted = ceiling;
    }
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t terminalColumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace platform
