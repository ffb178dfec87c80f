// Whether two files are the same: their bytes, and what a file holds besides them, as far as a rename in
// place of a copy must match it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Byte for byte (a digest alone could be fooled): false when either cannot be read to its end.
bool sameBytes(const std::string& first, const std::string& second);

// The extended attributes of two files (no link followed at the last component): true when both carry the
// same names with the same values. Nothing when either cannot be read.
std::optional<bool> sameExtendedAttributes(const std::string& first, const std::string& second);

// The permission bits a directory made now gets (0777 less the process's umask), read without changing the
// umask: other threads may be creating files. Nothing when the system does not tell it.
std::optional<std::uint32_t> newDirectoryMode();

}  // namespace platform
