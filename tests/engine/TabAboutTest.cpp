/*
 * Exercises the rotating cubes of the about box, from the trigonometric tables and the rounding to
 * the pixels of each edge and the angle steps of a timer tick. A scripted random source replaces
 * the real generator, so the start angles and the drift are known and the expected values can be
 * exact. Some tests go through showAbout and timer3DTick as the box would; others call makeCube,
 * drawCube and advanceCube on a single cube. A start angle may be 0 to 359, but advancing wraps at
 * 359, and several cases turn on that difference.
 */
#include "engine/TabAbout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <utility>
#include <vector>

using namespace fopa;

namespace {

// Answers the angle draws (bound 360) from a queue, and every drift draw (bound 3) with `step` + 1.
struct FixedRandom {
    explicit FixedRandom(std::deque<int> startAngles = {}) : angles(std::move(startAngles)) {}

    std::deque<int> angles;
    // Keep it within -1 to 1, so that the draw stays in 0 to 2 as a bound of 3 demands; 0 leaves
    // the drift unchanged.
    int step = 0;
    std::vector<int> bounds;

    // The returned function holds a pointer to this object, which must outlive it and not be moved
    // meanwhile.
    RandomBelow source() {
        return [this](int bound) {
            bounds.push_back(bound);
            if (bound == 3) return step + 1;
            // An exhausted queue gives angle 0, so tests that don't care about angles need not
            // fill it.
            const int value = angles.empty() ? 0 : angles.front();
            if (!angles.empty()) angles.pop_front();
            return value;
        };
    }
};

cube3D cubeAt(int a, int b, ImageSize image = kCubeImages[0]) {
    FixedRandom random({a, b});
    return makeCube(image, random.source());
}

// A corner shared by several edges keeps the point of the last one, so edges that disagree go
// unnoticed here; EdgesKeepTheirCornersColoursAndOrder compares both ends of each segment.
std::vector<Point> cornersOf(const CubeFrame& frame) {
    // Every corner is the start or the end of some edge; collect them by index.
    std::vector<Point> corners(8);
    for (std::size_t i = 0; i < frame.segments.size(); ++i) {
        corners[kCubeEdges[i].from] = frame.segments[i].from;
        corners[kCubeEdges[i].to] = frame.segments[i].to;
    }
    return corners;
}

TEST(TabAbout, TablesUsePiWrittenToTenDigits) {
    const TrigTables tables = makeTrigTables();
    for (int i = 0; i < 360; ++i) {
        // Exact equality is meant: the tables must use the same constant and the same order of
        // operations, as another order could change the last bit.
        EXPECT_EQ(tables.cosT[i], std::cos(i * 3.141592653 / 180)) << i;
        EXPECT_EQ(tables.sinT[i], std::sin(i * 3.141592653 / 180)) << i;
    }
    // The short constant leaves cos 90 and sin 180 visibly above zero.
    EXPECT_GT(tables.cosT[90], 1e-10);
    // The constant is about 5.9e-10 short of pi, so sin 180 comes out near 5.9e-10 and cos 90 near
    // 2.9e-10; a full double pi would give about 1e-16.
    EXPECT_GT(tables.sinT[180], 1e-10);
}

TEST(TabAbout, RoundsHalvesToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {0.5, 0},   {1.5, 2},  {2.5, 2},  {3.5, 4},    {-0.5, 0}, {-1.5, -2},
        {-2.5, -2}, {2.49, 2}, {2.51, 3}, {-2.51, -3}, {7.0, 7},  {127.4074, 127},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(roundHalfEven(value), rounded) << value;
}

TEST(TabAbout, ShowingStartsTheCubesInImageOrder) {
    FixedRandom random({10, 20, 30, 40, 359, 0});
    AboutAnimation animation;
    showAbout(animation, random.source());
    // Two draws for each cube, a before b, and no drift draw while showing.
    EXPECT_EQ(random.bounds, (std::vector<int>{360, 360, 360, 360, 360, 360}));
    const int angles[3][2] = {{10, 20}, {30, 40}, {359, 0}};
    const int halfSides[3] = {40, 16, 16};
    for (int i = 0; i < kCubeCount; ++i) {
        const cube3D& cube = animation.cubes[i];
        EXPECT_EQ(cube.a, angles[i][0]);
        EXPECT_EQ(cube.b, angles[i][1]);
        EXPECT_EQ(cube.cx, kCubeImages[i].width / 2);
        EXPECT_EQ(cube.cy, kCubeImages[i].height / 2);
        EXPECT_EQ(cube.distance, 256);
        EXPECT_EQ(cube.drift, 0);
        const int s = halfSides[i];
        EXPECT_EQ(cube.vertices[0], (std::array<std::int32_t, 3>{s, s, -s}));
        EXPECT_EQ(cube.vertices[7], (std::array<std::int32_t, 3>{s, -s, s}));
    }
}

TEST(TabAbout, ShowingAgainRestartsFromNewAnglesAndZeroDrift) {
    // Six angles for each showing; the drift draws of the ticks between them take nothing from the
    // queue, so the second showing starts at 100.
    FixedRandom random({1, 2, 3, 4, 5, 6, 100, 200, 101, 201, 102, 202});
    AboutAnimation animation;
    showAbout(animation, random.source());
    // Makes the drift grow during the ticks; otherwise the zero checked at the end would prove
    // nothing.
    random.step = 1;
    for (int tick = 0; tick < 5; ++tick)
        timer3DTick(animation, random.source());
    showAbout(animation, random.source());
    EXPECT_EQ(animation.cubes[0].a, 100);
    EXPECT_EQ(animation.cubes[2].b, 202);
    for (const cube3D& cube : animation.cubes)
        EXPECT_EQ(cube.drift, 0);
}

// Expected pixels worked out by hand from the rotation and projection formulas.
TEST(TabAbout, FirstTickDrawsTheStartingAnglesEdgeByEdge) {
    struct Case {
        int a, b;
        ImageSize image;
        std::vector<Point> corners;
    };
    // In the first case a near corner lies 40 * 256 / (256 - 40) = 47.4 pixels from the centre at
    // 80, giving 127 or 33, and a far one 40 * 256 / (256 + 40) = 34.6, giving 115 or 45.
    const Case cases[] = {
        {0,
         0,
         {160, 160},
         {{127, 127}, {45, 115}, {115, 115}, {33, 127}, {127, 33}, {45, 45}, {115, 45}, {33, 33}}},
        {30,
         45,
         {160, 160},
         {{80, 89}, {80, 137}, {141, 118}, {19, 118}, {80, 9}, {80, 75}, {132, 48}, {28, 48}}},
        {200,
         359,
         {64, 64},
         {{47, 23}, {15, 11}, {48, 11}, {17, 23}, {48, 52}, {14, 42}, {49, 42}, {17, 52}}},
    };
    const TrigTables tables = makeTrigTables();
    for (const Case& c : cases) {
        cube3D cube = cubeAt(c.a, c.b, c.image);
        const CubeFrame frame = drawCube(cube, tables);
        EXPECT_EQ(frame.image.width, c.image.width);
        EXPECT_EQ(cornersOf(frame), c.corners) << c.a << " " << c.b;
    }
}

TEST(TabAbout, EdgesKeepTheirCornersColoursAndOrder) {
    const std::array<std::pair<int, int>, kEdgeCount> corners = {
        {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 5}, {6, 5}, {6, 2}, {6, 4}, {7, 4}, {7, 3}, {7, 5}}};
    const std::array<Colour, kEdgeCount> colours = {0x0000FF, 0x008000, 0xC0DCC0, 0xFF0000,
                                                    0x800080, 0x800000, 0xFF00FF, 0xA6CAF0,
                                                    0x008080, 0x00FF00, 0x808000, 0x000080};
    cube3D cube = cubeAt(0, 0);
    const CubeFrame frame = drawCube(cube, makeTrigTables());
    const std::vector<Point> expected = {{127, 127}, {45, 115}, {115, 115}, {33, 127},
                                         {127, 33},  {45, 45},  {115, 45},  {33, 33}};
    for (int i = 0; i < kEdgeCount; ++i) {
        EXPECT_EQ(kCubeEdges[i].from, corners[i].first);
        EXPECT_EQ(kCubeEdges[i].to, corners[i].second);
        EXPECT_EQ(frame.segments[i].colour, colours[i]) << i;
        EXPECT_EQ(frame.segments[i].from, expected[corners[i].first]) << i;
        EXPECT_EQ(frame.segments[i].to, expected[corners[i].second]) << i;
    }
}

TEST(TabAbout, WithoutDriftAAdvancesByOneAndBByFourModulo359) {
    FixedRandom random({356, 350, 359, 359, 0, 0});
    AboutAnimation animation;
    showAbout(animation, random.source());
    std::vector<std::pair<int, int>> big, small;
    for (int tick = 0; tick < 5; ++tick) {
        // Recorded before the tick, so the first pair is the start angles themselves.
        big.emplace_back(animation.cubes[0].a, animation.cubes[0].b);
        small.emplace_back(animation.cubes[1].a, animation.cubes[1].b);
        timer3DTick(animation, random.source());
    }
    // For b, 358 + 4 = 362 wraps to 3; for a, 358 + 1 = 359 wraps to 0.
    EXPECT_EQ(big, (std::vector<std::pair<int, int>>{{356, 350}, {357, 354}, {358, 358}, {0, 3}, {1, 7}}));
    // Index 359 is used once, right after the start.
    EXPECT_EQ(small, (std::vector<std::pair<int, int>>{{359, 359}, {1, 4}, {2, 8}, {3, 12}, {4, 16}}));
}

// The new drift is added before the step is taken, and the step is 1 + drift rounded: 1 - 1/3
// gives 1, 1 - 2/3 gives 0. The last step takes a from 0 to -1, which wraps to 358.
TEST(TabAbout, NegativeDriftSlowsAndReversesAWithoutLeavingTheTables) {
    cube3D cube = cubeAt(1, 0);
    FixedRandom random;
    random.step = -1;
    std::vector<int> a;
    for (int tick = 0; tick < 7; ++tick) {
        advanceCube(cube, random.source());
        a.push_back(cube.a);
    }
    // Drift -1/3, -2/3, -1, -4/3, -5/3, -2, -7/3: steps of 1, 0, 0, 0, -1, -1, -1.
    EXPECT_EQ(a, (std::vector<int>{2, 2, 2, 2, 1, 0, 358}));
    // By the end a single step goes back more than 6600 degrees, so adding 359 once would not
    // bring a into range.
    for (int tick = 0; tick < 20000; ++tick) {
        advanceCube(cube, random.source());
        ASSERT_GE(cube.a, 0);
        ASSERT_LT(cube.a, kAngleWrap);
        ASSERT_GE(cube.b, 0);
        ASSERT_LT(cube.b, kAngleWrap);
    }
    // 1e18 does not fit a 32-bit int, and converting it directly would be undefined behaviour. The
    // last two drifts both give a step of -358, one short of a full wrap.
    for (const double drift : {-1e18, 1e18, -358.5, -359.0}) {
        cube.drift = drift;
        advanceCube(cube, random.source());
        EXPECT_GE(cube.a, 0) << drift;
        EXPECT_LT(cube.a, kAngleWrap) << drift;
    }
}

TEST(TabAbout, AGeneratorOutOfRangeStillGivesTableIndexes) {
    // Start angles wrap at 360, not 359: -1 becomes 359 and 725 - 720 leaves 5.
    const cube3D cube = cubeAt(-1, 725);
    EXPECT_EQ(cube.a, 359);
    EXPECT_EQ(cube.b, 5);
}

TEST(TabAbout, EveryCubeFitsItsImageAtEveryAngle) {
    const TrigTables tables = makeTrigTables();
    for (const ImageSize image : {kCubeImages[0], kCubeImages[1]}) {
        cube3D cube = cubeAt(0, 0, image);
        // The cube's own angles are the loop counters, so drawCube must leave them alone. 359 is
        // included because a cube can start there.
        for (cube.a = 0; cube.a < 360; ++cube.a)
            for (cube.b = 0; cube.b < 360; ++cube.b)
                for (const Point& p : cornersOf(drawCube(cube, tables))) {
                    ASSERT_TRUE(p.x >= 0 && p.x < image.width && p.y >= 0 && p.y < image.height)
                        << cube.a << " " << cube.b << " (" << p.x << ", " << p.y << ")";
                }
    }
}

}  // namespace
