// The fail-safe copy behind FileOps::CopyFile.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace platform::posix {

// Copies into a hidden temporary file beside the target, gives it the source's permission bits and times,
// then renames it over the target. On failure the temporary file is removed and the target is untouched.
OsError copyFile(const std::string& source, const std::string& target, const CopyProgress& progress);

}  // namespace platform::posix
