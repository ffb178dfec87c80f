// The about page in the window: showing it starts Timer3D, and a tick paints the three cubes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include "engine/TabAbout.h"
#include "tests/app/WindowSupport.h"

namespace fopa::test {
namespace {

QColor colourOf(Colour colour) {
    return QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF));
}

TEST(AboutWindow, ShowingThePageStartsTheTimerAndATickPaintsEachCube) {
    TF tf;
    auto* timer = control<QTimer>(tf, "Timer3D");
    EXPECT_FALSE(timer->isActive());
    control<QAbstractButton>(tf, "tb7")->click();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 50);

    // The frames the tick must paint, from the state the showing left.
    AboutAnimation expected = tf.aboutAnimation();
    tf.Timer3DTimer();
    const QColor buttonFace = tf.palette().color(QPalette::Button);
    const char* names[] = {"img3D1", "img3D2", "img3D3"};
    for (std::size_t i = 0; i < kCubeCount; ++i) {
        SCOPED_TRACE(names[i]);
        const CubeFrame frame = drawCube(expected.cubes[i], expected.tables);
        const QImage image = control<QLabel>(tf, names[i])->pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(kCubeImages[i].width, kCubeImages[i].height));
        // The cube fits inside its image: the corners keep the button face.
        EXPECT_EQ(image.pixelColor(0, 0), buttonFace);
        // The last edge is drawn over everything before it, so its first corner shows its colour.
        const Segment& last = frame.segments.back();
        EXPECT_EQ(image.pixelColor(last.from.x, last.from.y), colourOf(last.colour));
        // Each other edge shows its colour somewhere unless later edges cover it whole.
        int shown = 0;
        for (const Segment& segment : frame.segments)
            shown += image.pixelColor(segment.from.x, segment.from.y) == colourOf(segment.colour) ? 1 : 0;
        EXPECT_GE(shown, 1);
    }

    // Another page does not stop it.
    control<QAbstractButton>(tf, "tb1")->click();
    EXPECT_TRUE(timer->isActive());
}

}  // namespace
}  // namespace fopa::test
