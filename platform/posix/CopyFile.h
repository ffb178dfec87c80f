// The copy behind FileOps: a staged copy beside its target, put in place by a link or a rename.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platform::posix {

// FileOps::StageCopy, FileOps::FlushStaged, FileOps::PlaceStaged and FileOps::DeleteCopiedSource of this
// platform; `staged` must come from stageCopy.
OsError stageCopy(const Place& source, const Place& target, Replace replace, const CopyProgress& progress,
                  std::unique_ptr<StagedCopy>& staged);
OsError flushStaged(StagedCopy& staged);
OsError placeStaged(StagedCopy& staged);
OsError placeStagedIfFree(StagedCopy& staged);
OsError deleteCopiedSource(StagedCopy& staged);

// For the tests of file systems without unnamed files: every staged copy gets a hidden name at once.
void useNamedTemporariesOnly(bool enabled);

// The checks before a file goes: what RemoveFile refuses, and a directory that does not let us remove it.
OsError checkDeletable(const Place& path);

}  // namespace platform::posix
