#include "engine/Session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <optional>
#include <variant>

#include "core/DigestCache.h"
#include "core/Listing.h"
#include "engine/Journal.h"
#include "engine/Lines.h"
#include "engine/Outcome.h"
#include "engine/Paths.h"
#include "engine/Profiles.h"
#include "engine/ScanFilter.h"
#include "engine/Scripts.h"
#include "engine/Settings.h"
#include "engine/TabAction.h"
#include "engine/TabFic.h"
#include "engine/TabRep.h"
#include "engine/Undo.h"
#include "platform/Platform.h"
#include "platform/StopSignals.h"
#include "platform/TrashingFileOps.h"

namespace fopa {

namespace {

Work scanWork(Side side) {
    return side == Side::R1 ? Work::ScanR1 : Work::ScanR2;
}
Work exportWork(Side side) {
    return side == Side::R1 ? Work::ExportListingR1 : Work::ExportListingR2;
}
Work importWork(Side side) {
    return side == Side::R1 ? Work::ImportListingR1 : Work::ImportListingR2;
}

bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(
        suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()),
        [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

// A script named *.bat or *.cmd is for the Windows interpreter; any other is this platform's own.
ScriptFormat formatOf(const std::string& file) {
    const bool batch = endsWithIgnoringCase(file, ".bat") || endsWithIgnoringCase(file, ".cmd");
    return batch ? ScriptFormat::Batch : kNativeScriptFormat;
}

// The removal walk's success lines; it reports no failure (a directory that still holds something stays
// silently).
class RemovalLines final : public ExecReport {
public:
    RemovalLines(ExecReport& shown, std::vector<std::string>& lines) : shown_(shown), lines_(lines) {}
    void setCurrentAction(const std::string&) override {}
    void addSuccess(const std::string& line) override {
        lines_.push_back(line);
        shown_.addSuccess(line);
    }
    bool addFailure(const std::string&) override { return true; }

private:
    ExecReport& shown_;
    std::vector<std::string>& lines_;
};

// What a scan finds as it goes, shown by the front end as the progress of that side's scan.
class ScanShown final : public ScanProgress {
public:
    ScanShown(Screen& screen, Side side) : screen_(screen), side_(side) {}
    void scanProgress(std::int64_t entries, const std::string& directory) override {
        screen_.scanProgress(side_, entries, directory);
    }

private:
    Screen& screen_;
    Side side_;
};

// A directory that could not be listed keeps the empty directories below it: the user learns which and why.
// "" when the walk read everything.
std::string unreadMessage(const std::string& directory, const WalkReport& report) {
    if (!report.rootFailed && report.unreadableDirs.empty()) return {};
    std::string message = "Suppression incomplète : " + directory;
    if (report.rootFailed)
        message += "\n=> ce répertoire n'a pas pu être lu : " + platform::errorText(report.rootError);
    const std::size_t count = report.unreadableDirs.size();
    const std::size_t named = std::min(count, kNamedUnreadable);
    for (std::size_t i = 0; i < named; ++i) {
        const std::string& path = report.unreadableDirs[i];
        const platform::OsError error = report.unreadableError(i);
        message += "\n=> " + path;
        if (error != platform::kOk) message += " : " + platform::errorText(error);
    }
    if (count > named) message += "\n=> ... " + std::to_string(count - named) + " autre(s)";
    return message;
}

// As the store matches its section names: ASCII letters only, whatever the locale says of other bytes.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return folded(x) == folded(y); });
}

// "1 échec", "3 échecs".
std::string failuresText(int failures) {
    return std::to_string(failures) + (failures > 1 ? " échecs" : " échec");
}

}  // namespace

// What execution and undo report, recorded for the logs and counted for the summary, then shown by the front
// end. While cbStopRun is checked each failure asks whether to go on; "Oui pour tout" unchecks it, so later
// failures, in this run and later ones, only log.
class Session::Report final : public ExecReport {
public:
    explicit Report(Session& session) : session_(session) {}
    void startList(int list) { list_ = list; }
    // The figures of the progress line: the entries of the lists about to run (0: all three) and the bytes
    // of their copies.
    void startRun(const ActionLists& lists, int list) {
        begin(Counting::Execution);
        for (int n = 1; n <= 3; ++n)
            if (list == 0 || list == n) figures_.actionsTotal += entriesOf(lists, n);
        if (list == 0 || list == 2)
            for (const act* entry = lists.actList2; entry; entry = entry->next)
                if (entry->kind == ACT_COPY) figures_.bytesTotal += entry->size;
        showFigures(true);
    }
    // An undo of `actions` actions: its line counts those reversed, not the figures of the run before.
    void startUndo(std::int64_t actions) {
        begin(Counting::Undo);
        figures_.actionsTotal = actions;
        showFigures(true);
    }
    // The last line says how the run ended and keeps its figures; nothing is left to wait for, so no rate
    // and no time left. A run that never started (nothing to undo) leaves the line as it was.
    void endRun(const RunEnd& end) {
        const Counting counting = std::exchange(counting_, Counting::None);
        if (counting == Counting::None) return;
        std::string how = counting == Counting::Undo ? "Annulation " : "Exécution ";
        how += end.stopped   ? "arrêtée par l'utilisateur"
               : answeredNo_ ? "arrêtée après une erreur"
                             : "terminée";
        if (end.failures > 0) how += " avec " + failuresText(end.failures);
        ExecFigures still = figures_;
        still.elapsed = {};
        shown().setProgressText((counting == Counting::Undo ? undoText() : progressText(still)) + " - " +
                                how);
    }

    void setCurrentAction(const std::string& caption) override { shown().setCurrentAction(caption); }
    // Lines name paths, which may hold line ends: each is shown, kept and logged escaped, one line.
    void addSuccess(const std::string& line) override {
        const std::string one = escapedLine(line);
        session_.results_.successes.push_back(one);
        if (list_ > 0) ++session_.counts_.done[std::size_t(list_ - 1)];
        shown().addSuccess(one);
        actionDone(true);
    }
    // Each success line is followed by its entry (list 2 may run entries side by side, so a caption names
    // the entry started last, not the one that ends).
    bool completed(const act& entry) override {
        if (entry.kind == ACT_COPY || entry.kind == ACT_MOVE2) session_.counts_.copiedBytes += entry.size;
        if (entry.kind == ACT_COPY) {
            copiedDone_ += entry.size;
            figures_.bytesDone = std::max(figures_.bytesDone, copiedDone_);
        }
        return shown().completed(entry);
    }
    bool addFailure(const std::string& line) override {
        logFailure(line);
        // Read as it stands at each failure: "Oui pour tout" below unchecks it for the rest of the run.
        SettingsWriter settings(session_.ports_.controls);
        if (!settings.checked(Box::StopOnFailure)) return true;
        // While the question is up the page shows where the run stands: what is done so far, and the entry
        // that failed rather than the one started last beside it.
        shown().setCurrentAction("En échec : " + escapedLine(line));
        showFigures(true);
        const auto asked = std::chrono::steady_clock::now();
        const Answer answer = session_.questions().failurePrompt(line);
        // The time the user took to answer is not the run's: the rate and the time left leave it out.
        started_ += std::chrono::steady_clock::now() - asked;
        if (answer == Answer::YesToAll) settings.set(Box::StopOnFailure, false);
        if (answer == Answer::No) answeredNo_ = true;
        return answer != Answer::No;
    }
    void logFailure(const std::string& line) override {
        const std::string one = escapedLine(line);
        session_.results_.failures.push_back(one);
        ++session_.failureLines_;
        if (list_ > 0) ++session_.counts_.failed[std::size_t(list_ - 1)];
        shown().logFailure(one);
        actionDone(false);
    }
    // The run ends after it, as after a No; it is no action's, so it counts in no list.
    void addRunFailure(const std::string& line) override {
        const int list = std::exchange(list_, 0);
        logFailure(line);
        list_ = list;
        answeredNo_ = true;
    }
    void setProgressMaximum(std::int64_t maximum) override { shown().setProgressMaximum(maximum); }
    void setProgressPosition(std::int64_t position) override {
        shown().setProgressPosition(position);
        if (list_ == 2) {
            // The bar counts kilobytes from the copies done: exact bytes once each copy is done.
            figures_.bytesDone = std::max(copiedDone_, std::min(position * 1024, figures_.bytesTotal));
            showFigures(false);
        }
    }
    void addStopLine(const std::string& line) override {
        const std::string one = escapedLine(line);
        session_.results_.failures.push_back(one);
        session_.stopped_ = true;
        shown().addStopLine(one);
    }
    void setProgressText(const std::string& text) override { shown().setProgressText(text); }
    bool mayAnswerNo() override {
        return SettingsReader(session_.ports_.controls).checked(Box::StopOnFailure);
    }

private:
    // What the progress line counts: an execution's entries and bytes, or an undo's reversals.
    enum class Counting { None, Execution, Undo };

    ExecReport& shown() { return session_.ports_.report; }

    void begin(Counting counting) {
        counting_ = counting;
        figures_ = {};
        copiedDone_ = 0;
        answeredNo_ = false;
        started_ = std::chrono::steady_clock::now();
        shownAt_ = {};
    }
    static std::int64_t entriesOf(const ActionLists& lists, int list) {
        const act* head = list == 1 ? lists.actList1 : list == 2 ? lists.actList2 : lists.actList3;
        std::int64_t count = 0;
        for (const act* entry = head; entry; entry = entry->next)
            if (belongsToList(list, entry->kind)) ++count;
        return count;
    }
    // An execution counts each entry's line; an undo counts the actions it reversed (its failure lines may
    // be about the journal or a directory's time as well as an action).
    void actionDone(bool success) {
        if (counting_ == Counting::Undo) {
            if (!success) return;
        } else if (list_ == 0) {
            return;  // a line of no list: an answer, a journal
        }
        ++figures_.actionsDone;
        showFigures(false);
    }
    std::string undoText() const {
        return "Actions annulées : " + std::to_string(figures_.actionsDone) + " / " +
               std::to_string(figures_.actionsTotal);
    }
    // A few times a second: the text is for a person, and a million actions must not cost a million labels.
    void showFigures(bool now) {
        if (counting_ == Counting::None) return;
        const auto time = std::chrono::steady_clock::now();
        if (!now && time - shownAt_ < std::chrono::milliseconds(200)) return;
        shownAt_ = time;
        figures_.elapsed = time - started_;
        shown().setProgressText(counting_ == Counting::Undo ? undoText() : progressText(figures_));
    }

    Session& session_;
    int list_ = 0;
    Counting counting_ = Counting::None;
    ExecFigures figures_;
    std::int64_t copiedDone_ = 0;  // bytes of the copies of this run that succeeded
    bool answeredNo_ = false;      // a failure of this run was answered No
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point shownAt_{};
};

Session::Session(Ports ports, std::string profileStore)
    : ports_(ports),
      profileStore_(std::move(profileStore)),
      ops_(&platform::systemFileOps()),
      report_(std::make_unique<Report>(*this)),
      // Each answer is a failure line; a front end that writes those itself writes the answers too.
      unattendedAnswers_(
          [this](const std::string& line) {
              answeredLines_.push_back(line);
              logFailure(line);
          },
          ports_.report.tellsFailures() ? nullptr : stderr) {}

Session::~Session() = default;

Questions& Session::questions() {
    return unattended_ ? static_cast<Questions&>(unattendedAnswers_) : ports_.questions;
}

void Session::tell(const std::string& message) {
    if (!ports_.screen.leaving()) questions().message(message);
}

// A failure line of a run that did not come from execution: shown (the console writes it on standard
// error: such a line is often why a run ends before it executes anything, and a run without -x saves no
// log), kept for the log, counted.
void Session::logFailure(const std::string& line) {
    const std::string one = escapedLine(line);
    results_.failures.push_back(one);
    ++failureLines_;
    ports_.report.addFailure(one);
}

// Execution starts from empty results. The answers a run gave before it stay in its failure log.
void Session::clearResults() {
    results_ = {};
    counts_ = {};
    ports_.screen.resultsCleared(false);
    for (const std::string& line : undoLines_.successes) {
        results_.successes.push_back(line);
        ports_.report.addSuccess(line);
    }
    for (const std::string& line : undoLines_.failures) {
        results_.failures.push_back(line);
        ports_.report.addFailure(line);
    }
    for (std::size_t i = answeredInUndo_; i < answeredLines_.size(); ++i) {
        results_.failures.push_back(answeredLines_[i]);
        ports_.report.addFailure(answeredLines_[i]);
    }
}

// ---- scans and listings

void Session::scan(Side side) {
    scanSide(side, false);
}

void Session::scanSide(Side side, bool mayShare) {
    SideScan& result = scans_[index(side)];
    SettingsWriter settings(ports_.controls);
    // Holds this side's scan button and the other triggers that would rebuild the same inventory.
    const std::unique_ptr<Hold> hold = ports_.screen.hold(scanWork(side));
    ports_.screen.scanStarted(side);
    result = SideScan{};
    walked_[index(side)].reset();
    freeSide(state_, side);
    // The user sees the text that is scanned: a trailing separator is dropped from the edit itself.
    const ScanSettings scan = settings.scan(side);
    const std::string directory = withoutTrailingSeparator(scan.root);
    if (directory != scan.root) settings.set(rootOf(side), directory);
    ScanShown shown(ports_.screen, side);
    const std::variant<Bounds, std::string> bounds = readBounds(scan.bounds, std::time(nullptr));
    if (const auto* bad = std::get_if<std::string>(&bounds)) {
        // A bound that is none would take files the user meant to leave out: nothing is walked.
        result.done = true;
        result.directory = directory;
        result.badBound = *bad;
        tell(*bad);
    } else {
        WalkedWith with{directory, scan.filter, std::get<Bounds>(bounds), scan.subDirectories};
        if (!mayShare || !shareOtherWalk(side, with)) {
            const Filter filter(scan.filter, with.bounds);
            result =
                walkSide(state_, side, directory, filter, scan.subDirectories, ports_.pump, *ops_, &shown);
            if (!result.failed()) walked_[index(side)] = std::move(with);
        }
    }
    if (result.missing) tell(missingDirectoryMessage(directory));
    if (result.report.stopped) report_->addStopLine(stoppedLine(StoppedWork::Scan));
    ports_.screen.scanEnded(side, result, inventoryOf(state_, side));
    updateSameDirectory();
    const std::string problems = scanProblemsMessage(side, result);
    if (!problems.empty()) tell(problems);
}

// Both sides name one directory, walked a moment ago for the other side with the same filter: walking it
// again would read the same entries a second time and keep them twice.
bool Session::shareOtherWalk(Side side, const WalkedWith& with) {
    const Side other = side == Side::R1 ? Side::R2 : Side::R1;
    if (walked_[index(other)] != with) return false;
    const SideScan& walked = scans_[index(other)];
    inventoryOf(state_, side) = inventoryOf(state_, other).shared();
    scans_[index(side)] = walked;
    // Execution on this side acts in the directory that walk met, as it would after a walk of its own.
    platform::pinScannedRoot(int(side), with.directory, walked.report.root);
    walked_[index(side)] = with;
    return true;
}

void Session::updateSameDirectory() {
    SettingsWriter settings(ports_.controls);
    const bool same = sameWorkingDirectory(settings.text(Edit::Root1), settings.text(Edit::Root2));
    ports_.screen.sameDirectory(same);
    settings.set(Box::SameDirectory, same);
}

bool Session::rescanStaleSides() {
    bool usable = true;
    bool scannedR1 = false;
    for (const Side side : {Side::R1, Side::R2}) {
        const std::string text = withoutTrailingSeparator(SettingsReader(ports_.controls).text(rootOf(side)));
        const SideScan& last = scans_[index(side)];
        // A side whose last scan failed is tried again too: an empty inventory must not stand for its tree.
        if (text == last.directory && !last.failed()) continue;
        scanSide(side, scannedR1);
        scannedR1 = side == Side::R1;
        if (scans_[index(side)].failed()) usable = false;
    }
    return usable;
}

void Session::exportListing(Side side, const std::string& file) {
    // No is not a cancellation: the listing is written without digests.
    const bool withDigests =
        questions().confirm(std::string(kDigestQuestion), std::string(kDigestQuestionTitle));
    // Holds whatever would free or rebuild this inventory while the writer walks it.
    const std::unique_ptr<Hold> hold = ports_.screen.hold(exportWork(side));
    ports_.progress.setPosition(std::string(kExportProgressBar), 0);
    ports_.screen.listingExportStarted();
    const ListingExportResult result = fopa::exportListing(file, inventoryOf(state_, side),
                                                           SettingsReader(ports_.controls).text(rootOf(side)),
                                                           withDigests, ports_.progress, ports_.pump);
    ports_.screen.listingExportEnded();
    if (result.stopped)
        report_->addStopLine(stoppedLine(StoppedWork::ListingExport));
    else
        tell(result.ok() ? exportOkMessage(file) : result.error);
}

void Session::importListing(Side side, const std::string& file) {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(importWork(side));
    // Read whole before anything changes: a refused listing leaves the inventory, the edit and the labels
    // of the side as they were.
    ListingImport imported = fopa::importListing(file, ports_.pump);
    const ListingHeader header = imported.header();
    if (imported.stopped()) {
        report_->addStopLine(stoppedLine(StoppedWork::ListingImport));
        return;
    }
    if (!replaceInventory(inventoryOf(state_, side), imported)) {
        tell(imported.error());
        return;
    }
    // The inventory is complete as read: a failure of an earlier scan no longer holds back a search.
    walked_[index(side)].reset();
    SideScan& scanned = scans_[index(side)];
    scanned = SideScan{};
    scanned.done = true;
    scanned.directory = header.root;
    SettingsWriter(ports_.controls).set(rootOf(side), header.root);
    ports_.screen.listingImported(side, header, inventoryOf(state_, side));
    tell(importOkMessage(file));
}

// ---- searches

void Session::search(SearchKind kind) {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::Search);
    ports_.screen.searchStarted(kind);
    if (kind != SearchKind::Both) planStopped_ = false;
    if (kind == SearchKind::Directories) {
        refresh_.dirActions = true;
        runDirectorySearch(searched(Side::R1), searched(Side::R2), ports_.controls, ports_.plan,
                           ports_.progress, ports_.pump, state_.actions, joinedNames());
        if (twoWay_ && !ports_.pump.stopRequested())
            twoWayDeletions_[0] =
                twoway::planDirectories(*twoWay_, ports_.controls, ports_.plan, state_.actions);
        renames_.directoriesPlanned(state_.actions);
        // Alone, it leaves list 2 to rewrite against the new lists; with the file search, that search does.
        if (!planningBoth_ && !ports_.pump.stopRequested() &&
            renames_.rewriteAgain(state_.actions, ports_.plan, ports_.pump).fileListChanged) {
            refresh_.fileActions = true;
            ports_.actionPages.clearLines(2);
        }
    } else if (kind == SearchKind::Files) {
        refresh_.fileActions = true;
        runFileSearchWithCache();
        if (twoWay_ && !ports_.pump.stopRequested()) {
            twoway::showNote(ports_.plan, twoWay_->note);
            twoWayDeletions_[1] = twoway::planFiles(*twoWay_, ports_.controls, ports_.plan, state_.actions);
        }
        // After the deletions the state carries over: those pair with copies as the others do.
        if (!ports_.pump.stopRequested()) renameInsteadOfCopying();
    } else {
        planningBoth_ = true;
        search(SearchKind::Directories);
        planningBoth_ = false;
        if (!planStopped_) search(SearchKind::Files);
    }
    // Stopped between two passes, the lists hold part of a plan: none of it may run until a search ends.
    if (kind != SearchKind::Both && ports_.pump.stopRequested()) {
        planStopped_ = true;
        report_->addStopLine(stoppedLine(StoppedWork::Search));
        ports_.report.setCurrentAction(endCaption({0, true}));
    }
    ports_.screen.searchEnded(kind);
}

// A directory rename changes lists 1 and 3 too: their pages are filled again.
void Session::renameInsteadOfCopying() {
    const RenameCount count = renames_.rewrite(state_.actions, ports_.plan, ports_.pump);
    if (!count.directoryListsChanged) return;
    refresh_.dirActions = true;
    ports_.actionPages.clearLines(1);
    ports_.actionPages.clearLines(3);
}

// Once a search has planned everything: the deletions both its parts carry over, against the limit.
void Session::checkTwoWayDeletions() {
    if (!twoWay_) return;
    const std::string limit =
        twoway::deletionLimitMessage(*twoWay_, ports_.controls, twoWayDeletions_[0] + twoWayDeletions_[1]);
    if (!limit.empty()) refuseTwoWayPlan(limit);
}

// One file spelt two ways pairs as one with a remembered synchronisation only: else names pair byte for byte.
const std::unordered_map<std::string, std::string>* Session::joinedNames() const {
    return twoWay_ && twoWay_->active ? &twoWay_->spellings.joined : nullptr;
}

Inventory& Session::searched(Side side) {
    if (!twoWay_ || !twoWay_->active) return inventoryOf(state_, side);
    return side == Side::R1 ? twoWay_->r1 : twoWay_->r2;
}

// A state that cannot be trusted, or a plan that would delete too much, is said once; nothing of the plan
// runs until a search ends without it.
void Session::refuseTwoWayPlan(const std::string& why) {
    twoWayRefusal_ = why;
    if (unattended_)
        logFailure(why);
    else
        tell(why);
}

bool Session::prepareTwoWay(SearchKind kind) {
    twoWayRefusal_.clear();
    if (kind != SearchKind::Files) twoWayDeletions_[0] = 0;
    if (kind != SearchKind::Directories) twoWayDeletions_[1] = 0;
    if (!SettingsReader(ports_.controls).checked(Box::RememberSync)) {
        twoWay_.reset();
        return true;
    }
    // A side read in part would show what it could not read as deleted.
    for (const Side side : {Side::R1, Side::R2})
        if (scans_[index(side)].incomplete()) {
            refuseTwoWayPlan("Le répertoire " + std::string(side == Side::R1 ? "R1" : "R2") +
                             " n'a pas été lu en entier : la dernière synchronisation ne peut s'y comparer.");
            return false;
        }
    twoWayOptions_.directory = journalDir_;
    twoWay_ = twoway::prepare(state_.r1, state_.r2, ports_.controls, twoWayOptions_);
    if (twoWay_->stop.empty()) return true;
    refuseTwoWayPlan(twoWay_->stop);
    twoWay_.reset();
    return false;
}

void Session::rememberTwoWay(const std::string& run) {
    const SettingsReader settings(ports_.controls);
    if (!twoWay_ || !settings.checked(Box::RememberSync)) return;
    const std::string why = twoway::record(settings, *twoWay_, state_.actions, run, twoWayOptions_);
    if (!why.empty()) logFailure(why);
    twoWay_.reset();  // what it compared with is no longer the state: the plan is searched again
}

namespace {

// Said as the journal says its failures: the system's reason, then what could not be written.
std::string digestCacheFailureLine(const std::string& path, platform::OsError error) {
    return platform::errorText(error) + " -> Cache \"" + path + "\"";
}

}  // namespace

// With the cache on, digests of unchanged files come from it and the new ones go into it. A cache that
// cannot be written costs the next search its reading, nothing else: the search stands, and the failure
// is said.
void Session::runFileSearchWithCache() {
    FileSearchOptions options;
    options.joinedNames = joinedNames();
    std::optional<DigestCache> cache;
    if (SettingsReader(ports_.controls).checked(Box::DigestCache)) {
        cache.emplace(DigestCache::userPath());
        options.cache = &*cache;
    }
    runFileSearch(searched(Side::R1), searched(Side::R2), ports_.controls, ports_.plan, ports_.progress,
                  ports_.pump, state_.actions, options);
    if (!cache) return;
    if (const platform::OsError error = cache->save(); error != platform::kOk)
        logFailure(digestCacheFailureLine(DigestCache::userPath(), error));
}

// The plan of a stopped search is refused with the line that says why.
bool Session::planRunnable() {
    if (!twoWayRefusal_.empty()) {
        // Unattended, the search wrote it as its failure line already: once is enough.
        if (!unattended_) logFailure(twoWayRefusal_);
        return false;
    }
    if (!planStopped_) return true;
    logFailure(stoppedLine(StoppedWork::Search));
    return false;
}

// Paths of a decision are its target directory's text with the relative path appended: from an empty or
// relative text they would land under the file-system root or the current directory. Nothing is planned.
bool Session::targetsAbsolute(SearchKind kind, bool asFailureLine) {
    const SettingsReader settings(ports_.controls);
    const std::optional<RelativeTarget> target =
        firstRelativeTarget(settings.rules(), settings.targets(), kind);
    if (!target) return true;
    const std::string text = relativeTargetMessage(*target);
    if (asFailureLine)
        logFailure(text);
    else
        questions().message(text);
    return false;
}

namespace {

std::string nestedRootsMessage(const char* inner, const std::string& innerText, const char* outer,
                               const std::string& outerText) {
    return std::string(inner) + " \"" + innerText + "\" se trouve dans " + outer + " \"" + outerText +
           "\" : chaque côté serait une partie de l'autre -> Recherche annulée";
}

}  // namespace

// One root inside the other makes each side a part of the other: a mirror would copy the tree into itself
// and delete, as extra in R2, files that are R1's. The same directory for both stays allowed (its
// duplicates are looked for within it).
bool Session::rootsApart() {
    const SettingsReader settings(ports_.controls);
    const std::string r1 = settings.text(Edit::Root1);
    const std::string r2 = settings.text(Edit::Root2);
    const bool r2InR1 = platform::liesBelow(r2, r1);
    if (!r2InR1 && !platform::liesBelow(r1, r2)) return true;
    questions().message(
        nestedRootsMessage(r2InR1 ? "R2" : "R1", r2InR1 ? r2 : r1, r2InR1 ? "R1" : "R2", r2InR1 ? r1 : r2));
    return false;
}

bool Session::searchDirectories() {
    if (!targetsAbsolute(SearchKind::Directories, false) || !rootsApart()) return false;
    if (!rescanStaleSides()) return false;
    if (!prepareTwoWay(SearchKind::Directories)) return false;
    search(SearchKind::Directories);
    checkTwoWayDeletions();
    return true;
}

bool Session::searchFiles() {
    if (!targetsAbsolute(SearchKind::Files, false) || !rootsApart()) return false;
    if (!rescanStaleSides()) return false;
    if (!prepareTwoWay(SearchKind::Files)) return false;
    search(SearchKind::Files);
    checkTwoWayDeletions();
    return true;
}

bool Session::searchBoth() {
    if (!targetsAbsolute(SearchKind::Both, false) || !rootsApart()) return false;
    if (!rescanStaleSides()) return false;
    if (!prepareTwoWay(SearchKind::Both)) return false;
    search(SearchKind::Both);
    checkTwoWayDeletions();
    return true;
}

// ---- execution

void Session::executeList(int list) {
    if (!planRunnable()) return;
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::Execute);
    ports_.screen.executionStarted(list);
    static constexpr std::array<bool (*)(const ActionLists&, platform::FileOps&, ExecReport&, Pump&), 3>
        kRuns = {&runActList1, &runActList2, &runActList3};
    executeJournaled(list, [&](platform::FileOps& ops, ExecReport& report) {
        kRuns[std::size_t(list - 1)](state_.actions, ops, report, ports_.pump);
    });
    ports_.screen.executionEnded(list);
}

// The three lists in order; a failure answered No stops the lists that follow too.
void Session::executeAll() {
    if (!planRunnable()) return;
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::Execute);
    ports_.screen.executionStarted(0);
    clearResults();
    static constexpr std::array<bool (*)(const ActionLists&, platform::FileOps&, ExecReport&, Pump&), 3>
        kRuns = {&runActList1, &runActList2, &runActList3};
    executeJournaled(0, [&](platform::FileOps& ops, ExecReport& report) {
        for (int list = 1; list <= 3; ++list) {
            report_->startList(list);
            if (!kRuns[std::size_t(list - 1)](state_.actions, ops, report, ports_.pump)) break;
        }
    });
    ports_.screen.executionEnded(0);
}

// The journal is outermost, so that a journal that cannot be written counts among the run's failures.
void Session::executeJournaled(int list, const std::function<void(platform::FileOps&, ExecReport&)>& run) {
    const int failuresBefore = failureLines_;
    stopped_ = false;
    platform::FileLock journals;
    if (!heldJournals(journals)) return;
    const bool trash = SettingsReader(ports_.controls).run().trash;
    platform::TrashingFileOps ops(*ops_, trash);
    JournalWriter journal(journalDir_);
    // Made before the first action: a run whose journal cannot be written does nothing it could not undo.
    if (const platform::OsError error = journal.prepare(); error != platform::kOk) {
        logFailure(platform::errorText(error) + " -> Journal \"" + journalDir_ + "\"");
        return;
    }
    JournalingReport journaled(*report_, journal, ops, trash);
    lastRunByCommandLine_ = commandLineRunning_;
    report_->startRun(state_.actions, list);
    report_->startList(list);
    {
        const RunScope scope(ops);
        run(ops, journaled);
    }
    journaled.finish();
    report_->startList(0);
    // Entries that ran side by side ahead of a failure answered No are taken back: the user did not let
    // them happen. Their lines count in no list.
    const UndoResult takenBack =
        takeBackRanAhead(journal.path(), journaled.ranAhead(), *ops_, *report_, ports_.pump);
    // Entries ahead run in list 2 alone; what was taken back is no longer done.
    counts_.done[1] = std::max(0, counts_.done[1] - takenBack.undone);
    if (!stopped_) rememberTwoWay(journal.path());
    showEnd(failuresBefore);
}

// "Fini :o)" only when the work went to its end without a failure line; the progress line says it too.
void Session::showEnd(int failuresBefore) {
    const RunEnd end{failureLines_ - failuresBefore, stopped_};
    report_->endRun(end);
    ports_.report.setCurrentAction(endCaption(end));
}

// Another execution or undo holds the journals, or they are not the user's alone: nothing runs, and the
// reason is told once (a failure line unattended, a message in the window).
bool Session::heldJournals(platform::FileLock& lock) {
    const platform::OsError error = holdJournals(journalDir_, lock);
    if (error == platform::kOk) return true;
    const std::string text = platform::errorText(error) + " -> Journal \"" + journalDir_ + "\"";
    if (unattended_) {
        logFailure(text);
    } else {
        ++failureLines_;  // a command line that shows the window still ends with a failure status
        questions().message(text);
    }
    return false;
}

void Session::undoLastRun() {
    undoRun();
}

bool Session::undoRun() {
    platform::FileLock journals;
    if (!heldJournals(journals)) return false;
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::Undo);
    ports_.screen.executionStarted(0);
    // Looked for before anything is cleared: with nothing to undo, the results of the last run stay on
    // screen, still to be exported.
    RunToUndo found = findRunToUndo(journalDir_);
    const bool aRun = found.run.has_value();
    if (aRun) {
        clearResults();
        lastRunByCommandLine_ = commandLineRunning_;
        const std::vector<JournalAction>& actions = found.run->actions;
        report_->startUndo(std::count_if(actions.begin(), actions.end(),
                                         [](const JournalAction& action) { return !action.undone; }));
    }
    const int failuresBefore = failureLines_;
    stopped_ = false;
    lastUndo_ = undoFound(std::move(found), *ops_, *report_, ports_.pump, defaultExecutionWorkers());
    // The run undone whole: the remembered state is again the one before it.
    if (lastUndo_->found && !lastUndo_->stopped && lastUndo_->failures == 0) {
        const std::string why = sync::restorePreviousOfRun(journalDir_, lastUndo_->journal);
        if (!why.empty()) logFailure(why);
        twoWay_.reset();
    }
    if (lastUndo_->found) showEnd(failuresBefore);
    ports_.screen.executionEnded(0);
    return aRun;
}

void Session::showActionPages() {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::ExportScripts);
    fopa::showActionPages(refresh_, state_.actions, ports_.actionPages, ports_.pump);
}

void Session::refreshActionPages() {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::ExportScripts);
    fopa::refreshActionPages(refresh_, state_.actions, ports_.actionPages, ports_.pump);
}

// A failure is always told, naming the file and the reason; the confirmation only to a user who clicked.
void Session::exportScript(int list) {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::ExportScripts);
    static constexpr std::array<bool cmdline::Flags::*, 3> kAsked = {
        &cmdline::Flags::isBat1, &cmdline::Flags::isBat2, &cmdline::Flags::isBat3};
    const bool askedByCommandLine = flags_.isBatAll || flags_.*kAsked[std::size_t(list - 1)];
    const std::string file = SettingsReader(ports_.controls).outputs().scripts[std::size_t(list - 1)];
    using List = ActList ActionLists::*;
    static constexpr std::array<List, 3> kLists = {&ActionLists::actList1, &ActionLists::actList2,
                                                   &ActionLists::actList3};
    const ExportResult result =
        fopa::exportScript(list, state_.actions.*kLists[std::size_t(list - 1)], file, formatOf(file));
    if (!result.ok) ++failureLines_;  // an unattended run then ends with a failure status
    if (!result.ok || !askedByCommandLine) questions().message(result.message);
}

void Session::exportLog(const std::vector<std::string>& lines, const std::string& file) {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::ExportLogs);
    questions().message(fopa::exportLog(lines, file).message);
}

// ---- profiles

bool Session::saveProfile() {
    const std::string failure = profiles::saveProfile(
        profileStore_, SettingsReader(ports_.controls).text(Edit::ProfileName), ports_.controls);
    if (failure.empty()) return true;
    questions().message(failure);
    return false;
}

bool Session::deleteProfile() {
    const std::string failure =
        profiles::deleteProfile(profileStore_, SettingsReader(ports_.controls).text(Edit::ProfileSelected));
    if (failure.empty()) return true;
    questions().message(failure);
    return false;
}

bool Session::loadProfile() {
    // The input boxes run an event loop; nothing may rebuild what the load sets meanwhile.
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::LoadProfile);
    const std::string failure =
        profiles::loadProfile(profileStore_, SettingsReader(ports_.controls).text(Edit::ProfileSelected),
                              ports_.controls, questions());
    if (!failure.empty()) {
        questions().message(failure);
        return false;
    }
    ports_.screen.profileLoaded();
    return true;
}

// ---- runs

// A side whose root or part of whose tree could not be read would plan copies and removals from a partial
// picture: the run stops with a failure line for each such side.
bool Session::scansUsable() {
    bool usable = true;
    for (const Side side : {Side::R1, Side::R2}) {
        const std::string line = cmdline::scanFailureLine(side, scans_[index(side)]);
        if (line.empty()) continue;
        logFailure(line);
        usable = false;
    }
    return usable;
}

void Session::powerUp() {
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::PowerUp);
    stopped_ = false;
    scan(Side::R1);
    if (!stoppedBetweenSteps()) scanSide(Side::R2, true);
    ports_.screen.showPage(Page::Compute);
    if (stoppedBetweenSteps() || !scansUsable() || !targetsAbsolute(SearchKind::Both, false)) {
        ports_.screen.showPage(Page::Results);
        return;
    }
    const bool planned = searchBoth();
    ports_.screen.showPage(Page::Results);
    if (planned && !stoppedBetweenSteps()) executeAll();
}

// A stop asked while a scan or a search ran ends the run before its next step: nothing after it starts,
// and one line says so (the stopped scan's or search's own, when it wrote one).
bool Session::stoppedBetweenSteps() {
    if (!ports_.pump.stopRequested()) return false;
    if (!stopped_) report_->addStopLine(stoppedLine(StoppedWork::Execution));
    ports_.report.setCurrentAction(endCaption({0, true}));
    return true;
}

void Session::readCommandLine(const std::vector<std::string>& arguments) {
    const cmdline::Parsed parsed = cmdline::parse(arguments);
    commandLineDirs_.clear();
    profileNamed_.reset();
    SettingsWriter settings(ports_.controls);
    using cmdline::Target;
    for (const cmdline::Setting& setting : parsed.settings) {
        switch (setting.target) {
            case Target::R1:
            case Target::R2:
                settings.set(setting.target == Target::R1 ? Edit::Root1 : Edit::Root2, setting.value);
                commandLineDirs_.push_back(setting);
                break;
            case Target::Profile: {
                // Letter case ignored; no match selects nothing, and the load then says so.
                profileNamed_ = setting.value;
                std::string selected;
                for (const std::string& name : profiles::storedNames(profileStore_))
                    if (sameIgnoringAsciiCase(name, setting.value)) {
                        selected = name;
                        break;
                    }
                settings.set(Edit::ProfileSelected, selected);
                break;
            }
            case Target::LogOk:
                settings.set(Edit::LogOk, setting.value);
                break;
            case Target::LogBad:
                settings.set(Edit::LogBad, setting.value);
                break;
            case Target::Bat1:
            case Target::Bat2:
            case Target::Bat3:
                settings.set(setting.target == Target::Bat1   ? Edit::Script1
                             : setting.target == Target::Bat2 ? Edit::Script2
                                                              : Edit::Script3,
                             setting.value);
                break;
            case Target::StopRunOff:
                settings.set(Box::StopOnFailure, false);
                break;
        }
    }
    flags_ = parsed.flags;
    // A scheduled run on a desktop session must not stop at a dialog either.
    if (flags_.isQuit) unattended_ = true;
}

std::optional<std::string> Session::unknownProfile() const {
    if (!profileNamed_ || !SettingsReader(ports_.controls).text(Edit::ProfileSelected).empty())
        return std::nullopt;
    return profileNamed_;
}

void Session::selectFirstProfile() {
    const std::vector<std::string> names = profiles::sortedNames(profileStore_);
    SettingsWriter(ports_.controls).set(Edit::ProfileSelected, names.empty() ? std::string() : names.front());
}

// Loads the profile the command line names (or the one the list shows), then scans the directories in force:
// those of the command line, which win over the ones the profile saved, else the profile's, else the
// controls' own. Scanning only then spares the walk (and the messages) of a directory the profile would
// replace. False when a side cannot be planned from.
bool Session::scanBothSides() {
    // Without -p the profile the list shows is loaded; with an empty store there is none, and nothing to say.
    SettingsWriter settings(ports_.controls);
    if ((profileNamed_ || !settings.text(Edit::ProfileSelected).empty()) && loadProfile()) {
        loadedProfile_ = settings.text(Edit::ProfileSelected);
        loadedFirstStored_ = !profileNamed_;
    }
    for (const cmdline::Setting& setting : commandLineDirs_)
        settings.set(setting.target == cmdline::Target::R1 ? Edit::Root1 : Edit::Root2, setting.value);
    // A stopped scan has written its line: the other side is not scanned and nothing is planned.
    scan(Side::R1);
    if (ports_.pump.stopRequested()) return false;
    scanSide(Side::R2, true);
    if (ports_.pump.stopRequested()) return false;
    return scansUsable();
}

std::optional<int> Session::runCommandLine(bool noDisplay) {
    // Without a display nobody could close the window.
    const bool quit = flags_.isQuit || noDisplay;
    // A profile the store does not hold: nothing runs, as in the console, which refuses it before it
    // starts. The window says it as the load of that profile would.
    if (unknownProfile()) {
        questions().message(std::string(profiles::kMissingProfile));
        flags_ = {};
        if (quit) return cmdline::kUnusableStatus;
        unattended_ = false;
        return std::nullopt;
    }
    const int failuresBefore = failureLines_;
    commandLineRunning_ = true;
    answeredLines_.clear();
    // A scan that failed plans nothing: no search, no execution, no script from empty lists.
    bool planned = true;
    // The run before comes back first: "-undo -x" undoes the last run, then makes a new one.
    stopped_ = false;
    lastUndo_.reset();
    loadedProfile_.reset();
    loadedFirstStored_ = false;
    if (flags_.isUndo) {
        const auto successesShown = std::ptrdiff_t(results_.successes.size());
        const auto failuresShown = std::ptrdiff_t(results_.failures.size());
        const bool cleared = undoRun();
        undoLines_ = results_;
        // With nothing to undo the results were not cleared: the undo's lines are those it added.
        if (!cleared) {
            undoLines_.successes.erase(undoLines_.successes.begin(),
                                       undoLines_.successes.begin() + successesShown);
            undoLines_.failures.erase(undoLines_.failures.begin(),
                                      undoLines_.failures.begin() + failuresShown);
        }
        answeredInUndo_ = answeredLines_.size();
    }
    if (flags_.isCompute && !stoppedBetweenSteps()) {
        planned = scanBothSides();
        if (planned) planned = targetsAbsolute(SearchKind::Both, true);
        if (planned) planned = searchBoth();
        ports_.screen.showPage(Page::Results);
    }
    if (flags_.isExecute && planned && !stoppedBetweenSteps()) executeAll();
    // Before the logs, so the failure log holds a script that could not be written.
    if (planned) exportScripts();
    // Saved after a stop as well: the failure log then tells why nothing ran.
    if (flags_.isExecute || flags_.isUndo) saveLogs();
    commandLineRunning_ = false;
    flags_ = {};
    answeredLines_.clear();
    undoLines_ = {};
    answeredInUndo_ = 0;
    if (!quit) {
        unattended_ = false;
        return std::nullopt;
    }
    return exitStatus({failureLines_ - failuresBefore, stopped_}, platform::stopSignal() != 0);
}

// No message on success; a log that cannot be written is told and counts as a failure of the run.
void Session::saveLogs() {
    const OutputFiles files = SettingsReader(ports_.controls).outputs();
    const std::array<std::tuple<bool, const std::vector<std::string>*, const std::string*>, 2> logs = {{
        {flags_.isLogOk, &results_.successes, &files.successLog},
        {flags_.isLogBad, &results_.failures, &files.failureLog},
    }};
    for (const auto& [wanted, lines, file] : logs) {
        if (!wanted) continue;
        const ExportResult result = fopa::exportLog(*lines, *file);
        if (result.ok) continue;
        questions().message(result.message);
        ++failureLines_;
    }
}

// A quit while an execution or an undo ran (stopped or let to end) loses nothing of what it did. No message
// on success, as the program is ending; a log that cannot be written is told, as the user would lose it.
void Session::saveLogsOnLeaving(Work interrupted) {
    if (interrupted != Work::Execute && interrupted != Work::Undo && interrupted != Work::PowerUp) return;
    // A command-line run saves the logs its options ask for (-logok, -logbad), and no other.
    if (lastRunByCommandLine_) return;
    const OutputFiles files = SettingsReader(ports_.controls).outputs();
    const std::array<std::pair<const std::vector<std::string>*, const std::string*>, 2> logs = {{
        {&results_.successes, &files.successLog},
        {&results_.failures, &files.failureLog},
    }};
    for (const auto& [lines, file] : logs) {
        if (file->empty()) continue;
        const ExportResult result = fopa::exportLog(*lines, *file);
        if (!result.ok) questions().message(result.message);
    }
}

// Each export writes to the path its edit holds now: -bat then -bat1 writes script 1 twice, to the last.
void Session::exportScripts() {
    if (flags_.isBatAll)
        for (int list = 1; list <= 3; ++list)
            exportScript(list);
    if (flags_.isBat1) exportScript(1);
    if (flags_.isBat2) exportScript(2);
    if (flags_.isBat3) exportScript(3);
}

// ---- leaving

std::string quitQuestion(Work running) {
    struct Named {
        const char* running;
        const char* it;
    };
    const Named named = [running]() -> Named {
        switch (running) {
            case Work::ScanR1:
            case Work::ScanR2:
                return {"Un parcours est en cours.", "le parcours"};
            case Work::ImportListingR1:
            case Work::ImportListingR2:
                return {"Un import de listing est en cours.", "l'import"};
            case Work::ExportListingR1:
            case Work::ExportListingR2:
                return {"Un export de listing est en cours.", "l'export"};
            case Work::Search:
                return {"Une recherche est en cours.", "la recherche"};
            case Work::Execute:
                return {"Une exécution est en cours.", "l'exécution"};
            case Work::Undo:
                return {"Une annulation est en cours.", "l'annulation"};
            case Work::RemoveEmptyDirs:
                return {"Une suppression des sous-répertoires vides est en cours.", "la suppression"};
            case Work::PowerUp:
                return {"Un Power Up est en cours.", "le Power Up"};
            case Work::LoadProfile:
            case Work::ExportScripts:
            case Work::ExportLogs:
                break;
        }
        return {"Une opération est en cours.", "l'opération"};
    }();
    return std::string(named.running) + " Arrêter " + named.it +
           " et quitter ?\n\nL'opération en cours se termine entière dans tous les cas.";
}

// ---- removal

void Session::removeEmptyDirectories() {
    const std::optional<std::string> typed = questions().inputBox(
        "Supprimer répertoires",
        "Entrez le chemin d'un répertoire pour y supprimer tous les sous-répertoires vides :",
        inHomeDir("rep"));
    if (!typed) return;
    if (!ops_->DirectoryExists(*typed)) {
        questions().message(missingDirectoryMessage(*typed));
        return;
    }
    const std::unique_ptr<Hold> hold = ports_.screen.hold(Work::RemoveEmptyDirs);
    results_.successes.clear();
    ports_.screen.resultsCleared(true);
    ports_.screen.removalStarted();
    // The lines name each removal below the typed directory with one separator, whatever the user typed.
    const std::string directory = withoutTrailingSeparator(*typed);
    RemovalLines lines(ports_.report, results_.successes);
    WalkContext ctx{state_, ports_.pump, *ops_, &lines, {}};
    walkTree(ctx, kWalkRemoveEmpty, directory, "*.*", directory, true, platform::kAttrAny);
    if (ctx.report.stopped) report_->addStopLine(stoppedLine(StoppedWork::Removal));
    const std::string unread = unreadMessage(directory, ctx.report);
    if (!unread.empty()) tell(unread);
}

}  // namespace fopa
