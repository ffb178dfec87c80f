// The command line and the one-click run in the window: the engine reads the options at the first show and
// runs them when the window is first activated (or during the show with -s), at most once per start. A
// command line the engine refuses ends the program before that, as the console ends.
#include <QCoreApplication>
#include <QEvent>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "app/Main.h"
#include "engine/Outcome.h"
#include "platform/StopSignals.h"
#include "widgets/Dialogs.h"

void TF::setArguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    watchStopSignals();
    const std::string refused = fopa::cmdline::refusal(arguments_);
    if (refused.empty()) return;
    const std::string line = refused + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    refused_ = true;
    // Queued: the program connects its end to the window once the window has its arguments.
    QMetaObject::invokeMethod(
        this, [this] { endApplication(fopa::cmdline::kUnusableStatus); }, Qt::QueuedConnection);
}

void TF::setVisible(bool visible) {
    if (visible && refused_) return;
    QWidget::setVisible(visible);
}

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
    stopSignalAfterWork();
    finishPendingClose();
}

void TF::endApplication(int status) {
    requestedExit_ = status;
    emit quitRequested(status);
}

void TF::watchStopSignals() {
    if (stopSignals_) return;
    platform::catchStopSignals();
    const int descriptor = platform::stopSignalDescriptor();
    if (descriptor < 0) return;
    stopSignals_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(stopSignals_, &QSocketNotifier::activated, this, &TF::stopSignalCaught);
    // Direct: the signal is spent before anything else can start.
    connect(&busy_, &Busy::becameIdle, this, &TF::stopSignalAfterWork);
}

// While a work runs, its loops see the stop through the pump; it is decided on once the work has ended.
void TF::stopSignalCaught() {
    platform::drainStopSignalDescriptor();
    if (platform::stopSignal() != 0 && busy_.idle() && !automationRunning_) endBySignal();
}

// The signal that stopped the work is spent, and the window stays: a later work runs whole. One that came
// too late for the work's loops to see has stopped nothing: it ends the program, as while nothing ran.
void TF::stopSignalAfterWork() {
    if (!busy_.idle() || automationRunning_ || platform::stopSignal() == 0) return;
    if (!pump_.spendStopSignal()) endBySignal();
}

void TF::endBySignal() {
    if (std::exchange(endingBySignal_, true)) return;
    // A run the command line asked for and not yet started has been stopped before its first step.
    automationStarted_ = true;
    endApplication(fopa::exitStatus({}, true));
}
