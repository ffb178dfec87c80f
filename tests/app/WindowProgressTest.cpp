// The named bars as the logic drives them: steps are shown in coarse increments, every other call at once.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QWidget>

#include "app/WindowPlanView.h"

namespace {

struct Bars {
    QWidget window;
    QProgressBar* bar = new QProgressBar(&window);
    Bars() { bar->setObjectName("pbD"); }
};

TEST(WindowProgress, StepsReachTheMaximumAndFollowSomeoneElseMovingTheBar) {
    Bars bars;
    WindowProgress progress(bars.window);
    progress.setMaximum("pbD", 100000);
    progress.setPosition("pbD", 0);
    for (int i = 0; i < 50000; ++i)
        progress.step("pbD");
    EXPECT_NEAR(bars.bar->value(), 50000, 100000.0 / 500);  // shown within one increment
    for (int i = 0; i < 50000; ++i)
        progress.step("pbD");
    EXPECT_EQ(bars.bar->value(), 100000);  // the last step is always shown

    progress.setMaximum("pbD", 20);
    bars.bar->setValue(10);  // moved by other code: the next steps go on from there
    progress.step("pbD");
    progress.step("pbD");
    EXPECT_EQ(bars.bar->value(), 12);
    progress.fill("pbD");
    EXPECT_EQ(bars.bar->value(), 20);
    progress.step("unknown-bar");  // a name without a bar is ignored
}

}  // namespace
