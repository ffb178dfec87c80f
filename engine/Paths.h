// Where the defaults point: the user's home directory for the working and target directories (in place of
// the drive root); the program's own file homes (beside the executable when portable, the user's XDG
// directories when installed) for the profile store, logs and scripts.
#pragma once

#include <string>
#include <string_view>

std::string inHomeDir(std::string_view name);
std::string inStoreDir(std::string_view name);
std::string inDataDir(std::string_view name);
