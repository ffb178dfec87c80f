// The about page's three wire-frame cubes, turning in perspective: their tables, states and the segments of
// each tick. The window only clears its three images and paints the segments it is given.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/Ports.h"

namespace fopa {

// A uniformly drawn integer from 0 to bound - 1. The window passes the program's generator; tests pass fixed
// values.
using RandomBelow = std::function<int(int bound)>;

inline constexpr int kTimer3DIntervalMs = 50;
inline constexpr int kCubeCount = 3;
inline constexpr int kEdgeCount = 12;
// Both angles wrap at this value, not at 360: table index 359 is used at most once, right after a restart.
inline constexpr int kAngleWrap = 359;

// cos and sin of whole degrees 0 ... 359, computed with pi written to ten digits (3.141592653).
struct TrigTables {
    std::array<double, 360> cosT{};
    std::array<double, 360> sinT{};
};
TrigTables makeTrigTables();

struct ImageSize {
    int width = 0;
    int height = 0;
};
// img3D1, img3D2, img3D3.
inline constexpr std::array<ImageSize, kCubeCount> kCubeImages = {{{160, 160}, {64, 64}, {64, 64}}};

// One cube's state.
struct cube3D {
    std::int32_t a = 0;  // first rotation angle, whole degrees
    std::int32_t b = 0;  // second rotation angle
    std::array<std::array<std::int32_t, 3>, 8> vertices{};
    std::array<std::array<double, 3>, 8> rotated{};
    std::array<std::array<double, 2>, 8> projected{};
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    std::int32_t distance = 256;
    double drift = 0;  // random walk setting the turning speed of angle a
    ImageSize image;
};

// An edge: its two corners and its colour.
struct CubeEdge {
    int from;
    int to;
    Colour colour;
};
// In drawing order.
extern const std::array<CubeEdge, kEdgeCount> kCubeEdges;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Segment {
    Point from;
    Point to;
    Colour colour = 0;
};

// One image of one tick: fill the whole image with the button-face colour, then draw each segment with a
// one-pixel pen, in order.
struct CubeFrame {
    ImageSize image;
    std::array<Segment, kEdgeCount> segments{};
};

// Nearest integer, halves to the even neighbour, whatever the floating-point rounding mode.
double roundHalfEven(double value);

// A cube for an image: centred, corners at +-(height div 4), drift 0, random starting angles (a, then b).
cube3D makeCube(ImageSize image, const RandomBelow& random);

// Rotates and projects the corners at the cube's current angles and returns its frame.
CubeFrame drawCube(cube3D& cube, const TrigTables& tables);

// The angles of the next tick: one random step of the drift (-1/3, 0 or +1/3), then a advances by
// 1 + round(drift) and b by 4, both modulo 359 and never negative.
void advanceCube(cube3D& cube, const RandomBelow& random);

// Everything the page keeps between ticks.
struct AboutAnimation {
    TrigTables tables;
    std::array<cube3D, kCubeCount> cubes{};
};

// Each showing of the page: the tables again and the three cubes restarted, img3D1 first. The window then
// enables Timer3D (it stays enabled when another page is shown).
void showAbout(AboutAnimation& animation, const RandomBelow& random);

// One timer tick: each cube in order is drawn at its current angles, then advanced.
std::array<CubeFrame, kCubeCount> timer3DTick(AboutAnimation& animation, const RandomBelow& random);

}  // namespace fopa
