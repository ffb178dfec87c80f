// The command line and the one-click run in the window: the engine reads the options at the first show and
// runs them when the window is first activated (or during the show with -s), at most once per start.
#include <QCoreApplication>
#include <QEvent>
#include <QShowEvent>
#include <QTimer>

#include "app/Main.h"
#include "widgets/Dialogs.h"

void TF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(shown_, true)) return;
    FormShow();
    // Activation needs a window manager; the event loop's first turn comes with or without one.
    QTimer::singleShot(0, this, &TF::FormActivate);
}

void TF::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Queued: the run pumps events and shows dialogs, which an event handler should not do in the middle.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &TF::FormActivate, Qt::QueuedConnection);
}

void TF::FormShow() {
    if (arguments_.empty()) return;
    session_->readCommandLine(arguments_);
    const fopa::cmdline::Flags& flags = session_->flags();
    if (flags.isArgs && flags.isShowRun) runAutomationOnce();
}

void TF::FormActivate() {
    const fopa::cmdline::Flags& flags = session_->flags();
    if (flags.isArgs && !flags.isShowRun) runAutomationOnce();
}

// An activation while the run shows a dialog, or any later one, finds it started.
void TF::runAutomationOnce() {
    if (std::exchange(automationStarted_, true)) return;
    LOAD_FOPA_WITH_ARGUMENTS();
}

void TF::LOAD_FOPA_WITH_ARGUMENTS() {
    automationRunning_ = true;
    const std::optional<int> status = session_->runCommandLine(Dialogs::unattended());
    automationRunning_ = false;
    if (status) {
        // The run's own status ends the program, whatever quit the user asked for meanwhile.
        quitWhenIdle_ = closeWhenIdle_ = false;
        leftDuring_.reset();
        endApplication(*status);
        return;
    }
    finishPendingClose();
}

void TF::endApplication(int status) {
    requestedExit_ = status;
    emit quitRequested(status);
}

void TF::Button3Click() {
    if (busy_.mayStart(Work::PowerUp)) session_->powerUp();
}
