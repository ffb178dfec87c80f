#include "pages/Scripts.h"

#include <string_view>

#include "pages/TabAction.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fopa {

namespace {

struct Command {
    const char* batch;
    const char* shell;
    // When false, dst is left out of the line and is not checked for unwritable characters either.
    bool withTarget;
};

// Indexed by kind, ACT_MKDIR (0) to ACT_MOVE2 (5). Neither format has options on its batch commands: they
// behave as the interpreter's defaults make them.
constexpr Command kCommands[] = {
    {"MKDIR", "mkdir --", false}, {"RMDIR", "rmdir --", false}, {"COPY", "cp -p --", true},
    {"DEL", "rm --", false},      {"MOVE", "mv --", true},      {"MOVE", "mv --", true},
};

// In this page é is the single byte 82 hex, so a finished batch script is not UTF-8.
const char* const kOemCodePage = "CP850";

// Between single quotes sh takes every byte as it is, line breaks included; a quote closes the quoting,
// is given escaped and opens it again.
std::string shellQuoted(const std::string& path) {
    std::string text = "'";
    for (const char c : path) {
        if (c == '\'')
            text += "'\\''";
        else
            text += c;
    }
    return text + "'";
}

// The interpreter reads % as the start of a variable even between double quotes, and has no way to quote
// a double quote or a line break inside a path: those paths cannot be written.
bool batchQuoted(const std::string& path, std::string& text, std::string& reason) {
    // The reason set below completes the sentence of exportScript, which puts the path before it.
    // The first character that cannot be written decides which reason is given.
    std::string doubled;
    for (const char c : path) {
        if (c == '"') {
            reason = "contient un guillemet";
            return false;
        }
        if (c == '\r' || c == '\n') {
            reason = "contient un saut de ligne";
            return false;
        }
        // 100%.txt becomes 100%%.txt, which the interpreter reads back with one %.
        doubled += c;
        if (c == '%') doubled += '%';
    }
    // One character missing from the page refuses the path: a replacement letter would make the
    // command act on another name.
    std::string oem;
    if (!platform::toOemCodePage(doubled, oem, kOemCodePage)) {
        reason = std::string("contient un caractère absent de la page de code ") + kOemCodePage;
        return false;
    }
    text = "\"" + oem + "\"";
    return true;
}

bool quotedPath(const std::string& path, ScriptFormat format, std::string& text, std::string& reason) {
    if (format == ScriptFormat::Batch) return batchQuoted(path, text, reason);
    text = shellQuoted(path);
    return true;
}

// Appends one quoted path to the line; false (with the path and why) when it cannot be written exactly.
bool appendPath(const std::string& path, ScriptFormat format, std::string& line, Script& script) {
    std::string text;
    if (!quotedPath(path, format, text, script.reason)) {
        script.unwritablePath = path;
        return false;
    }
    line += " " + text;
    return true;
}

bool appendLine(const act& entry, ScriptFormat format, Script& script) {
    const Command& command = kCommands[entry.kind];
    std::string line = format == ScriptFormat::Batch ? command.batch : command.shell;
    if (!appendPath(entry.src, format, line, script)) return false;
    if (command.withTarget && !appendPath(entry.dst, format, line, script)) return false;
    script.bytes += line + (format == ScriptFormat::Batch ? "\r\n" : "\n");
    return true;
}

ExportResult written(const std::string& file, std::string_view bytes) {
    const platform::OsError error = platform::writeFileAtomically(file, bytes);
    if (error != platform::kOk)
        return {false, "Exportation impossible dans " + file + " : " + platform::errorText(error)};
    return {true, "Exportation OK dans " + file};
}

}  // namespace

// List 2 gives actions2.bat or actions2.sh.
std::string defaultScriptName(int list, ScriptFormat format) {
    return "actions" + std::to_string(list) + (format == ScriptFormat::Batch ? ".bat" : ".sh");
}

Script buildScript(int list, const act* head, ScriptFormat format) {
    Script script;
    for (const act* entry = head; entry; entry = entry->next) {
        if (!belongsToList(list, entry->kind)) continue;
        if (!appendLine(*entry, format, script)) {
            script.bytes.clear();
            return script;
        }
    }
    return script;
}

ExportResult exportScript(int list, const act* head, const std::string& file, ScriptFormat format) {
    const Script script = buildScript(list, head, format);
    if (script.unwritablePath)
        return {false, "Exportation impossible dans " + file + " : le chemin \"" + *script.unwritablePath +
                           "\" " + script.reason};
    return written(file, script.bytes);
}

// The number must go with its list, here and in the two functions below: it selects the entries
// that belong, the description and the clash check.
ExportResult exportScript1(const ActionLists& lists, const std::string& file, ScriptFormat format) {
    return exportScript(1, lists.actList1, file, format);
}

ExportResult exportScript2(const ActionLists& lists, const std::string& file, ScriptFormat format) {
    return exportScript(2, lists.actList2, file, format);
}

ExportResult exportScript3(const ActionLists& lists, const std::string& file, ScriptFormat format) {
    return exportScript(3, lists.actList3, file, format);
}

// The last line gets its ending too, and no lines give an empty text.
std::string logText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + kLogLineEnd;
    return text;
}

// A log without lines is still written, as an empty file.
ExportResult exportLog(const std::vector<std::string>& lines, const std::string& file) {
    return written(file, logText(lines));
}

}  // namespace fopa
