#include "engine/Profiles.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/Paths.h"
#include "platform/FileLock.h"
#include "platform/Ini.h"
#include "platform/Platform.h"

namespace fopa::profiles {
namespace {

using platform::ini::IniFile;

using catalogue::Control;

Kind kindOf(const Control& control) {
    switch (control.kind) {
        case catalogue::Kind::Check:
            return Kind::Bool;
        case catalogue::Kind::Choice:
            return Kind::Int;
        case catalogue::Kind::Text:
        case catalogue::Kind::List:
            break;
    }
    return Kind::Text;
}

// The rows of the store's fixed table; the bounds are kept apart from it, each only when given, and the
// two-way synchronisation's controls beside them (syncControls).
bool kept(const Control& control) {
    return control.stored.saved != Saved::Never && control.stored.saved != Saved::WithInterfaceWhenGiven &&
           control.stored.saved != Saved::WithSync;
}

bool keptWhenGiven(const Control& control) {
    return control.stored.saved == Saved::WithInterfaceWhenGiven;
}

bool withSync(const Control& control) {
    return control.stored.saved == Saved::WithSync;
}

bool holds(const Control& control, Box box) {
    return control.kind == catalogue::Kind::Check && control.field == std::uint8_t(box);
}

// The two boxes that say which blocks the profile holds: saved with it, but a load reads them from the file.
bool isBlockBox(const Control& control) {
    return holds(control, Box::ExportDirectories) || holds(control, Box::ExportInterface);
}

// A target directory is set after everything else, from the file or from a question.
bool isTargetDirectory(const Control& control) {
    if (control.kind != catalogue::Kind::Text) return false;
    for (const TargetGroup& target : kTargetGroups)
        if (control.field == std::uint8_t(target.directory)) return true;
    return false;
}

// The blocks a load sets in turn, before the targets.
bool isWorkingDirectory(const Control& control) {
    return control.stored.saved == Saved::WithDirectories && !isTargetDirectory(control);
}
bool isInterface(const Control& control) {
    return control.stored.saved == Saved::WithInterface;
}
bool isCriterionOrGroup(const Control& control) {
    return control.stored.saved == Saved::Always && !isBlockBox(control);
}

// The texts kept only when given (the bounds of the "Bornes" page): a missing key is an empty text. A load
// sets only those that differ, after the rows.
void applyWhenGiven(const IniFile& file, std::string_view name, Controls& controls) {
    for (const Control& control : catalogue::controls()) {
        if (!keptWhenGiven(control)) continue;
        const std::string controlName(control.name);
        const std::string value = file.readText(name, control.stored.key, "");
        if (controls.text(controlName) != value) controls.setText(controlName, value);
    }
}

bool written(const Control& control, bool withDirectories, bool withInterface) {
    switch (control.stored.saved) {
        case Saved::Always:
            return true;
        case Saved::WithDirectories:
            return withDirectories;
        case Saved::WithInterface:
            return withInterface;
        case Saved::WithInterfaceWhenGiven:  // written apart from the rows, see saveProfile
        case Saved::Never:
        case Saved::WithSync:
            break;
    }
    return false;
}

std::string valueOf(const Control& control, const Controls& controls) {
    const std::string name(control.name);
    switch (kindOf(control)) {
        case Kind::Bool:
            return controls.checked(name) ? "1" : "0";
        case Kind::Text:
            return controls.text(name);
        case Kind::Int:
            return std::to_string(controls.itemIndex(name));
    }
    return {};
}

// Sets one control from its key; a missing key or a value that is no number takes the control's default.
void apply(const Control& control, const IniFile& file, std::string_view name, Controls& controls) {
    const std::string_view key = control.stored.key;
    const std::string controlName(control.name);
    switch (kindOf(control)) {
        case Kind::Bool:
            controls.setChecked(controlName, file.readBool(name, key, control.stored.checkedWhenMissing));
            return;
        case Kind::Text:
            controls.setText(controlName, file.readText(name, key, ""));
            return;
        case Kind::Int: {
            // At or above the number of items selects the last one; below 0 selects none.
            const int count = controls.itemCount(controlName);
            const int stored = file.readInt(name, key, 0);
            controls.setItemIndex(controlName, stored < 0 ? -1 : std::min(stored, count - 1));
            return;
        }
    }
}

// Sets, in catalogue order, each control the profile keeps that `wanted` selects.
template <typename Wanted>
void applyWhere(Wanted wanted, const IniFile& file, std::string_view name, Controls& controls) {
    for (const Control& control : catalogue::controls())
        if (kept(control) && wanted(control)) apply(control, file, name, controls);
}

// Without stored directories, each group whose choice needs its target is asked for it.
void askTargets(Controls& controls, Questions& questions) {
    SettingsWriter settings(controls);
    for (std::size_t i = 0; i < kTargetGroups.size(); ++i) {
        const TargetGroup& target = kTargetGroups[i];
        if (settings.item(target.group) <= 0) continue;
        const TargetQuestion& question = targetQuestions()[i];
        const std::string fallback = defaultTargetDir(question.group);
        const std::optional<std::string> answer =
            questions.inputBox(std::string(question.caption), std::string(question.prompt), fallback);
        settings.set(target.directory, answer.value_or(fallback));
    }
}

void setTargets(const IniFile& file, std::string_view name, Controls& controls) {
    for (const TargetGroup& target : kTargetGroups)
        apply(catalogue::of(target.directory), file, name, controls);
}

// The two-way synchronisation's controls, read only from a profile that checks its box; one without the key
// unchecks a box checked now. A missing limit takes its initial value.
void loadSync(const IniFile& file, std::string_view name, Controls& controls) {
    const Control& box = catalogue::of(Box::RememberSync);
    const std::string boxName(box.name);
    const bool remembered = file.readBool(name, box.stored.key, false);
    if (!remembered) {
        if (controls.checked(boxName)) controls.setChecked(boxName, false);
        return;
    }
    for (const Control& control : catalogue::controls()) {
        if (!withSync(control)) continue;
        if (control.kind == catalogue::Kind::Text)
            controls.setText(std::string(control.name),
                             file.readText(name, control.stored.key, catalogue::initialText(control)));
        else
            apply(control, file, name, controls);
    }
}

// Waits for the store's lock. A lock file that is there but cannot be used (a link, not a regular file, not
// ours to open) is named; when none could be made, the store could not be written in that directory
// either, and the message says so as the write would.
std::string lockStore(const std::string& store, platform::FileLock& lock) {
    const std::string lockFile = storeLockPath(store);
    const platform::OsError error = lock.acquire(lockFile);
    if (error == platform::kOk) return {};
    return lock.fileMet() ? cannotLockMessage(lockFile, error) : cannotWriteMessage(store, error);
}

// The Latin letters of U+00C0 to U+017F, with their case and accents, and what a reader takes them for. The
// signs among them (× and ÷) are not letters and stay as they are.
struct Folding {
    char32_t first;
    char32_t last;
    std::string_view reads;
};
constexpr Folding kFoldings[] = {
    {0x00C0, 0x00C5, "a"},  {0x00C6, 0x00C6, "ae"}, {0x00C7, 0x00C7, "c"},  {0x00C8, 0x00CB, "e"},
    {0x00CC, 0x00CF, "i"},  {0x00D0, 0x00D0, "d"},  {0x00D1, 0x00D1, "n"},  {0x00D2, 0x00D6, "o"},
    {0x00D8, 0x00D8, "o"},  {0x00D9, 0x00DC, "u"},  {0x00DD, 0x00DD, "y"},  {0x00DE, 0x00DE, "th"},
    {0x00DF, 0x00DF, "ss"}, {0x00E0, 0x00E5, "a"},  {0x00E6, 0x00E6, "ae"}, {0x00E7, 0x00E7, "c"},
    {0x00E8, 0x00EB, "e"},  {0x00EC, 0x00EF, "i"},  {0x00F0, 0x00F0, "d"},  {0x00F1, 0x00F1, "n"},
    {0x00F2, 0x00F6, "o"},  {0x00F8, 0x00F8, "o"},  {0x00F9, 0x00FC, "u"},  {0x00FD, 0x00FD, "y"},
    {0x00FE, 0x00FE, "th"}, {0x00FF, 0x00FF, "y"},  {0x0100, 0x0105, "a"},  {0x0106, 0x010D, "c"},
    {0x010E, 0x0111, "d"},  {0x0112, 0x011B, "e"},  {0x011C, 0x0123, "g"},  {0x0124, 0x0127, "h"},
    {0x0128, 0x0131, "i"},  {0x0132, 0x0133, "ij"}, {0x0134, 0x0135, "j"},  {0x0136, 0x0138, "k"},
    {0x0139, 0x0142, "l"},  {0x0143, 0x014B, "n"},  {0x014C, 0x0151, "o"},  {0x0152, 0x0153, "oe"},
    {0x0154, 0x0159, "r"},  {0x015A, 0x0161, "s"},  {0x0162, 0x0167, "t"},  {0x0168, 0x0173, "u"},
    {0x0174, 0x0175, "w"},  {0x0176, 0x0178, "y"},  {0x0179, 0x017E, "z"},  {0x017F, 0x017F, "s"},
};

std::string_view foldedLetter(char32_t point) {
    for (const Folding& folding : kFoldings)
        if (point >= folding.first && point <= folding.last) return folding.reads;
    return {};
}

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The name as the order reads it: ASCII letters in lower case, the Latin letters above without their
// accents, combining accents (a name typed on a system that decomposes them) left out, every other byte as
// it is. Every letter folded here is written in two bytes.
std::string readingOf(std::string_view name) {
    std::string reading;
    reading.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        if (lead >= 'A' && lead <= 'Z') {
            reading += char(lead - 'A' + 'a');
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < name.size() && continuation(name[i + 1])) {
            const char32_t point =
                (char32_t(lead & 0x1F) << 6) | char32_t(static_cast<unsigned char>(name[i + 1]) & 0x3F);
            const bool combiningAccent = point >= 0x0300 && point <= 0x036F;
            const std::string_view reads = foldedLetter(point);
            if (combiningAccent || !reads.empty()) {
                reading += reads;
                i += 2;
                continue;
            }
        }
        reading += name[i];
        ++i;
    }
    return reading;
}

}  // namespace

const std::array<Row, kRowCount>& rows() {
    static const std::array<Row, kRowCount> kRows = [] {
        std::array<Row, kRowCount> rows{};
        std::size_t count = 0;
        for (const Control& control : catalogue::controls())
            if (kept(control))
                rows.at(count++) = {control.stored.key, control.name, kindOf(control), control.stored.saved,
                                    control.stored.checkedWhenMissing};
        if (count != kRowCount) throw std::logic_error("the catalogue keeps another number of rows");
        return rows;
    }();
    return kRows;
}

// "DossierAB", "Répertoire AB": the caption and prompt of each group's question, from its code.
const std::array<TargetQuestion, 10>& targetQuestions() {
    struct Texts {
        std::string caption;
        std::string prompt;
    };
    static const std::array<Texts, kTargetGroups.size()> kTexts = [] {
        std::array<Texts, kTargetGroups.size()> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string code(groupCode(kTargetGroups[i].group));
            texts[i] = {"Dossier" + code, "Répertoire " + code};
        }
        return texts;
    }();
    static const std::array<TargetQuestion, 10> kQuestions = [] {
        std::array<TargetQuestion, 10> questions;
        for (std::size_t i = 0; i < questions.size(); ++i)
            questions[i] = {groupCode(kTargetGroups[i].group), kTexts[i].caption, kTexts[i].prompt};
        return questions;
    }();
    return kQuestions;
}

std::string defaultTargetDir(std::string_view group) {
    return inHomeDir("rep" + std::string(group));
}

std::string storeLockPath(const std::string& store) {
    return store + ".lock";
}

std::string cannotWriteMessage(const std::string& store, int error) {
    return "Impossible d'écrire dans " + store + "\n" + platform::errorText(error);
}

std::string cannotLockMessage(const std::string& lockFile, int error) {
    return "Impossible de verrouiller " + lockFile + "\n" + platform::errorText(error);
}

std::string invalidNameMessage(std::string_view name) {
    return "Nom de profil refusé : \"" + std::string(name) +
           "\". Un nom de profil ne peut contenir ni \"[\", ni \"]\", ni saut de ligne, ni commencer ou "
           "finir "
           "par un espace.";
}

std::string invalidValueMessage(std::string_view control) {
    return "Profil non enregistré : le texte de " + std::string(control) +
           " contient un saut de ligne ou un caractère nul.";
}

std::vector<std::string> storedNames(const std::string& store) {
    return platform::ini::sectionNames(store);
}

bool listedBefore(std::string_view a, std::string_view b) {
    const std::string readA = readingOf(a);
    const std::string readB = readingOf(b);
    if (readA != readB) return readA < readB;
    return a < b;
}

std::vector<std::string> sortedNames(const std::string& store) {
    std::vector<std::string> names = storedNames(store);
    std::sort(names.begin(), names.end(), listedBefore);
    return names;
}

// Keys and the texts to write under them.
using Values = std::vector<std::pair<std::string_view, std::string>>;

std::string saveProfile(const std::string& store, std::string_view name, const Controls& controls) {
    if (!platform::ini::validSectionName(name)) return invalidNameMessage(name);
    const SettingsReader settings(controls);
    const bool withDirectories = settings.checked(Box::ExportDirectories);
    const bool withInterface = settings.checked(Box::ExportInterface);
    // The controls are read and checked before the lock is taken: it is held only for the file work.
    Values values;
    Values whenGiven;
    const bool withSyncControls = settings.checked(Box::RememberSync);
    for (const Control& control : catalogue::controls()) {
        Values* into = nullptr;
        if (written(control, withDirectories, withInterface) || (withSyncControls && withSync(control)))
            into = &values;
        else if (withInterface && keptWhenGiven(control))
            into = &whenGiven;
        if (!into) continue;
        std::string value = valueOf(control, controls);
        if (!platform::ini::validValue(value)) return invalidValueMessage(control.name);
        into->emplace_back(control.stored.key, std::move(value));
    }
    platform::FileLock lock;
    if (std::string failure = lockStore(store, lock); !failure.empty()) return failure;
    // Read under the lock: what another process saved before it is kept.
    IniFile file = IniFile::load(store);
    for (const auto& [key, value] : values)
        if (const platform::OsError error = file.writeText(name, key, value))
            return cannotWriteMessage(store, error);
    // A text given is written; one cleared is emptied where the profile held it, and is otherwise absent.
    for (const auto& [key, value] : whenGiven)
        if (!value.empty() || file.value(name, key))
            if (const platform::OsError error = file.writeText(name, key, value))
                return cannotWriteMessage(store, error);
    if (const platform::OsError error = file.save(store)) return cannotWriteMessage(store, error);
    return {};
}

std::string deleteProfile(const std::string& store, std::string_view name) {
    // A name the store does not hold changes nothing, and needs no lock: only the headers are read for it
    // (erasing from them tells whether the section is there; they are never saved).
    if (!IniFile::loadHeaders(store).erase(name)) return {};
    platform::FileLock lock;
    if (std::string failure = lockStore(store, lock); !failure.empty()) return failure;
    IniFile file = IniFile::load(store);
    if (!file.erase(name)) return {};
    if (const platform::OsError error = file.save(store)) return cannotWriteMessage(store, error);
    return {};
}

std::string loadProfile(const std::string& store, std::string_view name, Controls& controls,
                        Questions& questions) {
    // Only the profile's own lines are taken apart, however many profiles the store holds.
    const IniFile file = IniFile::loadSection(store, name);
    // A store that cannot be read says why, beside the usual message.
    if (file.loadError()) return std::string(kMissingProfile) + "\n" + platform::errorText(file.loadError());
    if (!file.hasKeys(name)) return std::string(kMissingProfile);
    const auto flag = [&](Box box) {
        const Control& control = catalogue::of(box);
        return file.readBool(name, control.stored.key, control.stored.checkedWhenMissing);
    };
    const bool withDirectories = flag(Box::ExportDirectories);
    const bool withInterface = flag(Box::ExportInterface);
    // In blocks, each in catalogue order, so that the later control wins an interlock: the working
    // directories, the interface, the criteria and groups, and the targets last, read or asked for.
    if (withDirectories) applyWhere(isWorkingDirectory, file, name, controls);
    if (withInterface) applyWhere(isInterface, file, name, controls);
    if (withInterface) applyWhenGiven(file, name, controls);
    applyWhere(isCriterionOrGroup, file, name, controls);
    loadSync(file, name, controls);
    if (withDirectories)
        setTargets(file, name, controls);
    else
        askTargets(controls, questions);
    return {};
}

}  // namespace fopa::profiles
