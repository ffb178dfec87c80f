#include "engine/TabAbout.h"

#include <cmath>

namespace fopa {

namespace {

// Pi to ten digits, not full precision, as the tables are defined: cos 90 is not quite 0.
constexpr double kPi = 3.141592653;

// A value reduced to 0 ... modulus - 1, whatever its sign.
int wrapped(double value, int modulus) {
    const double rest = std::fmod(value, modulus);  // exact, and within (-modulus, modulus)
    return static_cast<int>(rest < 0 ? rest + modulus : rest);
}

void rotate(cube3D& cube, const TrigTables& t) {
    const double sinA = t.sinT[cube.a], cosA = t.cosT[cube.a];
    const double sinB = t.sinT[cube.b], cosB = t.cosT[cube.b];
    for (std::size_t i = 0; i < cube.vertices.size(); ++i) {
        const double x = cube.vertices[i][0], y = cube.vertices[i][1], z = cube.vertices[i][2];
        cube.rotated[i] = {-x * sinB + y * cosB, -x * cosB * sinA - y * sinB * sinA - z * cosA,
                           -x * cosB * cosA - y * sinB * cosA + z * sinA};
    }
}

void project(cube3D& cube) {
    for (std::size_t i = 0; i < cube.rotated.size(); ++i) {
        const auto& [x, y, z] = cube.rotated[i];
        cube.projected[i] = {x / (cube.distance + z) * 256 + cube.cx,
                             y / (cube.distance + z) * 256 + cube.cy};
    }
}

Point pixel(const std::array<double, 2>& projected) {
    return {static_cast<int>(roundHalfEven(projected[0])), static_cast<int>(roundHalfEven(projected[1]))};
}

}  // namespace

const std::array<CubeEdge, kEdgeCount> kCubeEdges = {{
    {0, 2, 0x0000FF},  // blue
    {0, 3, 0x008000},  // green
    {0, 4, 0xC0DCC0},  // pale green
    {1, 2, 0xFF0000},  // red
    {1, 3, 0x800080},  // purple
    {1, 5, 0x800000},  // maroon
    {6, 5, 0xFF00FF},  // fuchsia
    {6, 2, 0xA6CAF0},  // sky blue
    {6, 4, 0x008080},  // teal
    {7, 4, 0x00FF00},  // lime
    {7, 3, 0x808000},  // olive
    {7, 5, 0x000080},  // navy
}};

TrigTables makeTrigTables() {
    TrigTables tables;
    for (int i = 0; i < 360; ++i) {
        tables.cosT[i] = std::cos(i * kPi / 180);
        tables.sinT[i] = std::sin(i * kPi / 180);
    }
    return tables;
}

double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction != 0.5) return fraction < 0.5 ? floor : floor + 1;
    return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

cube3D makeCube(ImageSize image, const RandomBelow& random) {
    cube3D cube;
    cube.image = image;
    cube.cx = image.width / 2;
    cube.cy = image.height / 2;
    cube.distance = 256;
    cube.drift = 0;
    // A generator outside its range must still give table indexes.
    cube.a = wrapped(random(360), 360);
    cube.b = wrapped(random(360), 360);
    const std::int32_t s = image.height / 4;
    cube.vertices = {
        {{s, s, -s}, {-s, -s, -s}, {-s, s, -s}, {s, -s, -s}, {s, s, s}, {-s, -s, s}, {-s, s, s}, {s, -s, s}}};
    return cube;
}

CubeFrame drawCube(cube3D& cube, const TrigTables& tables) {
    rotate(cube, tables);
    project(cube);
    CubeFrame frame;
    frame.image = cube.image;
    for (std::size_t i = 0; i < kCubeEdges.size(); ++i) {
        const CubeEdge& edge = kCubeEdges[i];
        frame.segments[i] = {pixel(cube.projected[edge.from]), pixel(cube.projected[edge.to]), edge.colour};
    }
    return frame;
}

void advanceCube(cube3D& cube, const RandomBelow& random) {
    const int r = random(3) - 1;
    cube.drift += r / 3.0;
    // The drift is an unbounded random walk: reduce it before it meets the angle, so a stays an index.
    cube.a = wrapped(cube.a + 360 + wrapped(roundHalfEven(cube.drift), kAngleWrap), kAngleWrap);
    cube.b = wrapped(cube.b + 4, kAngleWrap);
}

void showAbout(AboutAnimation& animation, const RandomBelow& random) {
    animation.tables = makeTrigTables();
    for (int i = 0; i < kCubeCount; ++i)
        animation.cubes[i] = makeCube(kCubeImages[i], random);
}

std::array<CubeFrame, kCubeCount> timer3DTick(AboutAnimation& animation, const RandomBelow& random) {
    std::array<CubeFrame, kCubeCount> frames;
    for (int i = 0; i < kCubeCount; ++i) {
        frames[i] = drawCube(animation.cubes[i], animation.tables);
        advanceCube(animation.cubes[i], random);
    }
    return frames;
}

}  // namespace fopa
