// The fail-safe copy behind FileOps::CopyFile, and its two halves for moves done by copying.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace platform::posix {

// Copies into a hidden temporary file beside the target, gives it the source's permission bits and times,
// then renames it over the target. On failure the temporary file is removed and the target is untouched.
OsError copyFile(const std::string& source, const std::string& target, const CopyProgress& progress);

// The same copy, left in the temporary file, whose full path goes to `temporaryPath`.
OsError copyToTemporary(const std::string& source, const std::string& target, const CopyProgress& progress,
                        std::string& temporaryPath);

// Renames `from` over `target` with the copy's rules for an existing target.
OsError renameOver(const std::string& from, const std::string& target);

}  // namespace platform::posix
