#include "app/Profiles.h"

#include "app/Controls.h"
#include "engine/Profiles.h"

std::vector<std::string> iniSectionNames(const std::string& path) {
    return fopa::profiles::storedNames(path);
}

QStringList storedProfiles(const std::string& path) {
    QStringList names;
    // In the engine's order: the first one shown is the one a run without -p loads, in any locale.
    for (const std::string& name : fopa::profiles::sortedNames(path))
        names.append(ui::qs(name));
    return names;
}
