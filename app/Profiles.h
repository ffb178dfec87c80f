// The names of the stored profiles, as the profile list shows them.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

// Section names of an initialization file, in file order, each name once (sections match without regard to
// ASCII case). None when the file is missing or unreadable.
std::vector<std::string> iniSectionNames(const std::string& path);

// The section names of the store at `path`, in the order profiles are listed (fopa::profiles::listedBefore).
QStringList storedProfiles(const std::string& path);
