// Helpers of the window tests: controls by name, their shown text, and scoped changes of the process
// environment that a window reads at creation.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/Main.h"
#include "app/WindowPump.h"
#include "tests/support/Scoped.h"
#include "widgets/LineView.h"

namespace fopa::test {

template <typename Widget = QWidget>
Widget* control(QObject& window, const QString& name) {
    auto* found = window.findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// A caption as it is drawn: the mnemonic mark is shown as an underline, "&&" as one "&".
inline QString shownCaption(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    return caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// What the control shows as its text; the lines of a memo or view are joined with "\n".
inline QString textOf(const QObject* object) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(object)) return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(object)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(object))
        return shownCaption(button->text());
    if (const auto* box = qobject_cast<const QGroupBox*>(object)) return box->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(object)) return combo->currentText();
    if (const auto* view = qobject_cast<const LineView*>(object))
        return view->lines().join(QLatin1Char('\n'));
    return QStringLiteral("<no text>");
}

// Clicks the button and runs `during` at the first pass of the event loop inside its handler (a long
// operation's pump delivers it). The window's pump lets events through once its interval has passed since
// the window was made, hence the wait. Returns whether `during` ran.
inline bool clickDuring(QObject& window, QAbstractButton* button, const std::function<void()>& during) {
    bool ran = false;
    QMetaObject::invokeMethod(
        &window,
        [&] {
            ran = true;
            during();
        },
        Qt::QueuedConnection);
    std::this_thread::sleep_for(2 * WindowPump::kInterval);
    button->click();
    return ran;
}

// The directory of the running test program, with a trailing separator, found independently of platform/.
inline QString testProgramDir() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

}  // namespace fopa::test
