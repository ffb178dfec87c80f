// Where the defaults point: the user's home directory for the working and target directories (in place of
// the drive root), the executable's directory for logs, scripts and the profile store.
#pragma once

#include <string>
#include <string_view>

std::string inHomeDir(std::string_view name);
std::string inExecutableDir(std::string_view name);
