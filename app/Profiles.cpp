/*
 * Reads the section names of a profile store and turns them into a sorted list for display.
 */
#include "app/Profiles.h"

#include <algorithm>

#include "app/Controls.h"
#include "pages/Profiles.h"

std::vector<std::string> iniSectionNames(const std::string& path) {
    return fopa::profiles::storedNames(path);
}

QStringList storedProfiles(const std::string& path) {
    QStringList names;
    for (const std::string& name : iniSectionNames(path))
        names.append(ui::qs(name));
    // Stable, so names equal after case folding, such as "É" and "é", keep their file order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
    return names;
}
