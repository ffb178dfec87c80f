// Files the program writes for itself and later trusts when it reads them back (the journals of its runs):
// they count only while nobody else could have written them. A directory or file that is a link, belongs to
// another user, or that group or others may read or write, is refused (kErrNotPrivate), never used. No Qt
// here.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace platform {

// The directory `path`, made when missing (with its missing parents, 0700). An existing one must be a
// directory, not a link, owned by the effective user and closed to group and others. Separators at the end
// of `path` do not change what is checked: a link is refused with them as without them.
OsError ensurePrivateDirectory(const std::string& path);

// Whether an existing directory is ours alone, as ensurePrivateDirectory requires; nothing is made (ENOENT
// when it is missing).
OsError checkPrivateDirectory(const std::string& path);

// Reads the whole of a file of ours: a regular file, not a link, owned by the effective user, closed to
// group and others. Anything else is refused without being read (a fifo without waiting for a writer), and
// `bytes` is then empty; a missing file gives ENOENT.
OsError readPrivateFile(const std::string& path, std::string& bytes);

// Whether an existing file is ours alone, as readPrivateFile requires; the file is not opened.
OsError checkPrivateFile(const std::string& path);

}  // namespace platform
