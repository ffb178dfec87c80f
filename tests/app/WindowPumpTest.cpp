// The throttled pump: events are handled once the interval of work has passed, not on every call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>

#include "app/WindowPump.h"

namespace fopa::test {
namespace {

class EventCounter : public QObject {
public:
    int handled = 0;
    // Counts and consumes User events only; the rest keep QObject's handling, so unrelated
    // deliveries cannot disturb the count.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        ++handled;
        return true;
    }
};

TEST(WindowPump, HandlesPendingEventsOnceTheIntervalHasPassed) {
    EventCounter counter;
    // With a zero interval the very first call is already due.
    WindowPump pump(std::chrono::nanoseconds(0));
    // postEvent takes ownership of the event, so the test never deletes it.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    pump.pump();
    EXPECT_EQ(counter.handled, 1);
}

TEST(WindowPump, LeavesEventsPendingWithinTheInterval) {
    EventCounter counter;
    WindowPump pump(std::chrono::hours(1));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    for (int i = 0; i < 1000; ++i)
        pump.pump();
    EXPECT_EQ(counter.handled, 0);
    // Delivers the queue directly, which shows that the event was held back and not lost.
    QCoreApplication::sendPostedEvents(&counter);
    EXPECT_EQ(counter.handled, 1);
}

TEST(WindowPump, DefaultsToAboutTenMilliseconds) {
    EXPECT_EQ(WindowPump::kInterval, std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace fopa::test
