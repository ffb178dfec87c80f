/*
 * Puts into French words how a run ended and how far it has come, and gives its exit status.
 * endCaption and exitStatus read the same RunEnd but learn of a stop differently: the caption from
 * end.stopped, the status from the caller's stoppedBySignal. progressText builds its line from
 * byteText and durationText. SignalPump alone looks at state outside its arguments, the stop
 * signal received by the process.
 */
#include "engine/Outcome.h"

#include <cmath>
#include <cstdio>

#include "platform/StopSignals.h"

namespace fopa {

namespace {

// Zero takes the singular, as French has it; the plural starts at 2.
std::string plural(std::int64_t count, const char* singular, const char* pluralForm) {
    return std::to_string(count) + " " + (count > 1 ? pluralForm : singular);
}

// "1 h 02 min", "3 min 05 s", "42 s".
std::string durationText(std::int64_t seconds) {
    char text[48];
    // From an hour on the seconds are dropped: 3725 gives 3725 / 3600 = 1 and 62 % 60 = 2, so "1 h
    // 02 min".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    else if (seconds >= 60)
        std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
    return text;
}

}  // namespace

std::string endCaption(const RunEnd& end) {
    const std::string failed =
        end.failures > 0 ? plural(end.failures, "action en échec", "actions en échec") : std::string();
    // A stop comes before failures but does not hide them: with two failures the caption is
    // "Arrêté par l'utilisateur - 2 actions en échec".
    if (end.stopped) return "Arrêté par l'utilisateur" + (failed.empty() ? std::string() : " - " + failed);
    if (end.failures > 0) return "Terminé : " + failed;
    return "Fini :o)";
}

std::string stoppedLine(StoppedWork work) {
    switch (work) {
        case StoppedWork::Execution:
            return "Exécution arrêtée par l'utilisateur : les actions suivantes n'ont pas été faites";
        case StoppedWork::Undo:
            return "Annulation arrêtée par l'utilisateur : elle reprendra à la prochaine demande";
        case StoppedWork::Scan:
            return "Parcours arrêté par l'utilisateur : la liste des fichiers est incomplète";
        case StoppedWork::Search:
            return "Recherche arrêtée par l'utilisateur : ses actions ne peuvent pas être exécutées";
        case StoppedWork::Digests:
            return "Calcul des empreintes arrêté par l'utilisateur";
        case StoppedWork::ListingExport:
            return "Export du listing arrêté par l'utilisateur : aucun fichier n'a été écrit";
        case StoppedWork::ListingImport:
            return "Import du listing arrêté par l'utilisateur : rien n'a été chargé";
        case StoppedWork::Removal:
            return "Suppression des sous-répertoires vides arrêtée par l'utilisateur";
    }
    // Reached only by a value that no case names; with no default above, a compiler can warn of an
    // enumerator left out.
    return "Arrêté par l'utilisateur";
}

int exitStatus(const RunEnd& end, bool stoppedBySignal) {
    // The signal outranks failures: a run with both gives 3, not 1.
    if (stoppedBySignal) return 3;
    return end.failures > 0 ? 1 : 0;
}

bool SignalPump::stopRequested() {
    return platform::stopSignal() != 0;
}

std::string byteText(std::int64_t bytes) {
    static constexpr const char* kUnits[] = {"o", "Ko", "Mo", "Go", "To", "Po"};
    if (bytes < 1024) return std::to_string(bytes) + " o";
    auto value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The second test keeps unit inside the table, so sizes past the last unit stay in Po with a
    // growing number. 1536 is divided once and gives "1,5 Ko".
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    std::string out = text;
    // snprintf follows the C locale's decimal sign: a dot becomes the French comma, and where a
    // comma was written already nothing is found.
    if (const std::size_t dot = out.find('.'); dot != std::string::npos) out[dot] = ',';
    return out;
}

std::string progressText(const ExecFigures& figures) {
    std::string text = "Actions : " + std::to_string(figures.actionsDone) + " / " +
                       std::to_string(figures.actionsTotal) + " - Données : " + byteText(figures.bytesDone) +
                       " / " + byteText(figures.bytesTotal);
    const double seconds = std::chrono::duration<double>(figures.elapsed).count();
    // Under a fraction of a second or a few bytes, a rate would be noise.
    if (seconds < 0.5 || figures.bytesDone <= 0) return text;
    // Above zero thanks to the return above, so the division below is defined. With 2 Mo of 8 done
    // in 4 s, the rate shows as "512,0 Ko/s" and the 6 Mo left as "12 s".
    const double rate = static_cast<double>(figures.bytesDone) / seconds;
    text += " - " + byteText(static_cast<std::int64_t>(rate)) + "/s";
    // Zero or less once the announced total is reached or passed: the time left is then omitted.
    const std::int64_t left = figures.bytesTotal - figures.bytesDone;
    if (left > 0)
        text += " - Temps restant : " + durationText(std::llround(static_cast<double>(left) / rate));
    return text;
}

}  // namespace fopa
