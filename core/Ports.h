// The interfaces through which the logic reads the window's controls and reports to it. The window
// implements them by reading its widgets live; tests implement them with plain structs.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace fopa {

// Lets the window handle pending events. Implementations throttle: calling it once per item is cheap.
class Pump {
public:
    virtual ~Pump() = default;
    virtual void pump() = 0;
    // Whether the user asked the loop under way to stop (a button, Escape, a signal): the loop then finishes
    // or rolls back the operation under way, says so in one line and ends. Cheap: asked once per item.
    virtual bool stopRequested() { return false; }
};

// A pump that does nothing, for tests and unattended work without a window.
class NoPump final : public Pump {
public:
    void pump() override {}
};

// Every control the logic or the profile store reads or sets, by its name in the catalogue of controls
// (pages/Catalogue): item index of a rule group ("rgAA" ... "rgGC"), text of an edit ("edDossier1",
// "edDossierAB", ...), checked state of a box ("cbR1R2id", "cbNRFRep", ...). The passes read them at the
// moment of each decision. A name that is not in the catalogue, or names a control of another kind, is a
// programming error: implementations throw std::logic_error rather than read a silent default.
class Controls {
public:
    virtual ~Controls() = default;
    virtual int itemIndex(const std::string& group) const = 0;  // -1: nothing selected
    virtual std::string text(const std::string& edit) const = 0;
    virtual bool checked(const std::string& box) const = 0;
    // The setters run the control's own rules (interlocks, indicators), as a user's change would. A
    // read-only view (the passes' test tables) may leave them: they then fail loudly.
    virtual int itemCount(const std::string& group) const;
    virtual void setItemIndex(const std::string& group, int index);
    virtual void setText(const std::string& edit, const std::string& text);
    virtual void setChecked(const std::string& box, bool checked);
};

// The name the passes were written with: they only read.
using Choices = Controls;

// 24-bit RGB colours of the planned-action lines.
using Colour = std::uint32_t;
inline constexpr Colour clBlack = 0x000000;
inline constexpr Colour clRed = 0xFF0000;
inline constexpr Colour clGreen = 0x008000;
inline constexpr Colour clBlue = 0x0000FF;
inline constexpr Colour clOlive = 0x808000;

// Receives the planned-action lines.
class PlanView {
public:
    virtual ~PlanView() = default;
    virtual void showPlannedAction(const std::string& piece1, Colour colour1, const std::string& piece2,
                                   Colour colour2, const std::string& piece3, Colour colour3,
                                   const std::string& piece4, Colour colour4, int displayKind) = 0;
};

// One named progress bar ("pbA" ... "pbG", "pbRes", "pbExport").
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setMaximum(const std::string& bar, std::int64_t maximum) = 0;
    virtual void setPosition(const std::string& bar, std::int64_t position) = 0;
    virtual void step(const std::string& bar) = 0;
    // Sets the position to the bar's maximum, whatever set it.
    virtual void fill(const std::string& bar) = 0;
};

// What a scan shows as it goes: how many entries it has recorded so far and the directory it is reading. Told
// once as the root is read, then at most once per interval, always from the thread that runs the scan.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void scanProgress(std::int64_t entries, const std::string& directory) = 0;
    virtual std::chrono::milliseconds interval() const { return std::chrono::milliseconds(100); }
};

struct act;

// What execution and the removal walk report: the operation in progress, success and failure lines, and
// the progress of the copies.
class ExecReport {
public:
    virtual ~ExecReport() = default;
    virtual void setCurrentAction(const std::string& caption) = 0;
    virtual void addSuccess(const std::string& line) = 0;
    // Logs the failure line; returns true to go on with the next entry.
    virtual bool addFailure(const std::string& line) = 0;
    // Logs the failure line without asking whether to go on: the run is ending already (a failure was
    // answered No, or a stop was asked) and this entry was under way. A report that never asks logs it as
    // any failure; one that asks (or passes lines on to one that may) overrides it.
    virtual void logFailure(const std::string& line) { addFailure(line); }
    // The result bar (pbRes) during the copies, in kilobytes: its maximum when list 2 starts, its position
    // as each copy goes on. A report without a bar (the removal walk) leaves them as they are.
    virtual void setProgressMaximum(std::int64_t /*maximum*/) {}
    virtual void setProgressPosition(std::int64_t /*position*/) {}
    // The one line a stop by the user leaves, with the failures but without a question; a report that keeps
    // no such distinction logs it as a failure.
    virtual void addStopLine(const std::string& line) { addFailure(line); }
    // Actions and bytes done, rate and time left, as one line of text (see progressText).
    virtual void setProgressText(const std::string& /*text*/) {}
    // A failure of the run itself rather than of an action (its journal cannot be written): logged, counted
    // in no list, never asked about; the run ends after it.
    virtual void addRunFailure(const std::string& line) { logFailure(line); }
    // An entry is about to be carried out: the run's journal records what it is to do and what is there
    // before it, so that a crash in the middle leaves enough to undo it. False when that could not be
    // recorded: the entry is not attempted and the run ends there, nothing done that could not be undone.
    // Unlike the other calls it comes from the thread that carries the entry out (entries may run side by
    // side): it must be safe to call from several threads at once, and it writes no line (a journal that
    // cannot be written is told from the calling thread, with the next completed entry or as the run ends).
    virtual bool starting(const act& /*entry*/) { return true; }
    // An entry has been carried out, right after its success line: the run's journal records it here. The
    // result is go on, as for a failure (a journal that cannot be written ends the run).
    virtual bool completed(const act& /*entry*/) { return true; }
    // Whether a failure line may be answered No (the failure prompt is on): entries then run ahead of an
    // unfinished one only where what they do can be taken back.
    virtual bool mayAnswerNo() { return true; }
    // Whether the front end writes every failure line where the user of an unattended run reads them (the
    // console's standard error): the answers of an unattended run, failure lines too, are then not written
    // there a second time.
    virtual bool tellsFailures() const { return false; }
};

// The answer of the failure prompt: go on, stop, or go on without asking again.
enum class Answer { Yes, No, YesToAll };

// Every question the program asks the user: the window shows dialogs, an unattended run answers by its rules
// (messages are written out, confirmations and the failure prompt answer No, input boxes are cancelled).
class Questions {
public:
    virtual ~Questions() = default;
    virtual void message(const std::string& text) = 0;
    // Yes / No; true for Yes. An empty caption titles the box with the program's name.
    virtual bool confirm(const std::string& text, const std::string& caption) = 0;
    // Asked after a failure line of execution while the stop-on-failure box is checked.
    virtual Answer failurePrompt(const std::string& line) = 0;
    // The confirmed text, or nothing when cancelled.
    virtual std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& defaultText) = 0;
};

}  // namespace fopa
