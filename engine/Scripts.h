// Command scripts of the three action lists and the result logs. Both are written from the lists and the
// memos' lines into a temporary file renamed into place, so a file holds either its old content or the
// whole new one. Two script formats: a POSIX sh script (this platform's default) and the Windows
// interpreter's batch format.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Func.h"
#include "platform/Platform.h"

namespace fopa {

enum class ScriptFormat {
    // sh: UTF-8, LF, every path single-quoted. "#!/bin/sh", a header that says what it does, shell functions
    // that make execution's own checks, then one line per action; written with its execute bits.
    Shell,
    // The Windows interpreter: OEM code page (CP850), CR LF, paths in double quotes, % doubled; a move is
    // guarded by IF NOT EXIST, since the interpreter's MOVE replaces a target silently.
    Batch,
};

// The format this build writes unless asked for the other: the system's own.
inline constexpr ScriptFormat kNativeScriptFormat =
    platform::kNativeScripts == platform::ScriptKind::Batch ? ScriptFormat::Batch : ScriptFormat::Shell;

// The default file name of a list's script: "actions1.sh" ... or "actions1.bat" ...
std::string defaultScriptName(int list, ScriptFormat format = kNativeScriptFormat);

// The batch script: one line per entry of the list's kinds, in list order, no header. The sh script: its
// header and functions, then one line per entry. A script of an empty list is empty in both formats.
struct Script {
    std::string bytes;
    std::optional<std::string> unwritablePath;  // the first path the format cannot hold exactly
    std::string reason;                         // why, when unwritablePath is set
};
Script buildScript(int list, const act* head, ScriptFormat format);

// What an export tells the user: the confirmation, or the failure naming the file (or the path that
// cannot be written) with the reason. On failure the file is left as it was.
struct ExportResult {
    bool ok = false;
    std::string message;  // "Exportation OK dans " and the file name, as given, on success
};

ExportResult exportScript(int list, const act* head, const std::string& file, ScriptFormat format);
ExportResult exportScript1(const ActionLists& lists, const std::string& file,
                           ScriptFormat format = kNativeScriptFormat);
ExportResult exportScript2(const ActionLists& lists, const std::string& file,
                           ScriptFormat format = kNativeScriptFormat);
ExportResult exportScript3(const ActionLists& lists, const std::string& file,
                           ScriptFormat format = kNativeScriptFormat);

// The line end of the result logs: CR LF, as the logs have always been written, so tools that read them
// need not care where they were made.
inline constexpr const char* kLogLineEnd = "\r\n";

// A result log: every line of the memo in order, each followed by the line end, bytes as they are.
std::string logText(const std::vector<std::string>& lines);
ExportResult exportLog(const std::vector<std::string>& lines, const std::string& file);

}  // namespace fopa
