// The window's one busy state. Every long operation (it pumps events, so other handlers run in the middle
// of it) says what it reads and writes; while it runs, the controls that would start a conflicting
// operation are disabled, and their own handlers refuse to start one (an edit's Enter key cannot be
// disabled). Navigation is never held. A new operation only registers the controls that start it. The stop
// controls follow the opposite rule: enabled exactly while an operation that can be stopped runs. What runs,
// what may start and what can be stopped is the engine's rule (engine/Busy); this holds the controls by it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Busy.h"
#include "engine/Work.h"

class Busy : public QObject {
    Q_OBJECT
public:
    explicit Busy(QObject* parent = nullptr);

    // Ends its operation when it goes out of scope, however the operation leaves.
    class [[nodiscard]] Scope {
    public:
        Scope(Scope&& other) noexcept;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;
        ~Scope();

    private:
        friend class Busy;
        Scope(Busy& busy, Work work) : busy_(&busy), work_(work) {}
        Busy* busy_;
        Work work_;
    };

    // The operation starts: held controls are disabled at once. Always succeeds, so an operation may run
    // others inside it (the one-click run scans, searches and executes).
    Scope begin(Work work);

    // `control` starts `work`: it is disabled while a conflicting operation runs. One work per control.
    void registerTrigger(QWidget* control, Work work);
    // `control` stops the operation under way: enabled while one that can be stopped runs, disabled
    // otherwise.
    void registerStop(QWidget* control);
    // True when nothing running conflicts with `work`.
    bool mayStart(Work work) const { return running_.mayStart(work); }
    // True while an operation that can be stopped runs, on its own or inside another.
    bool stoppable() const { return running_.stoppable(); }
    // The outermost operation under way that can be stopped (the one-click run rather than its scan).
    std::optional<Work> stoppableWork() const { return running_.stoppableWork(); }
    bool idle() const { return running_.idle(); }
    bool running(Work work) const { return running_.running(work); }

    // Sets the enabled state of a control as its own rules want it; a held control takes it when released.
    void setEnabled(QWidget* control, bool enabled);
    // The state a control has, or will have once released.
    bool wantsEnabled(const QWidget* control) const;

signals:
    // The last running operation has ended.
    void becameIdle();

private:
    struct Trigger {
        QPointer<QWidget> control;
        Work work;
        bool held = false;
        bool wanted = true;  // meaningful while held
    };

    void end(Work work);
    void updateTriggers();
    void updateStops();
    Trigger* triggerOf(const QWidget* control);
    const Trigger* triggerOf(const QWidget* control) const;

    fopa::RunningWork running_;
    std::vector<Trigger> triggers_;
    std::vector<QPointer<QWidget>> stops_;
};
