#pragma once

#include <array>

// Where the eleven round controls sit on the 507 x 465 design, shared by the editor and the artwork generator so
// that the label arcs painted into the background always surround the knobs drawn over it.
namespace knobtable
{
inline constexpr float designwidth = 507.0f;
inline constexpr float designheight = 465.0f;

struct place
{
    float x;          // left edge of the knob's square, fraction of the design width
    float y;          // bottom edge, fraction of the design height, from the top
    float size;       // side of the square (the knob's diameter), fraction of the design height
    float thickness;  // rim
    float lineheight; // pointer length
    int key;          // the knob's region in the background map, in sixteenths
    int row;          // the preset row the knob shows; -1 for the clock
};

// In table order: the clock, feedback, time, modulation frequency, modulation amount, dry/wet, ping-pong, pitch,
// chew, reverse, low-pass.
inline constexpr std::array<place, 11> places { {
    { 0.427232f, 0.585203f, 0.432232f, 0.0222989f, 0.73f, 1, -1 },
    { 0.508573f, 0.719471f, 0.192572f, 0.0506391f, 0.63f, 8, 6 },
    { 0.647007f, 0.660385f, 0.241658f, 0.0401800f, 0.63f, 3, 0 },
    { 0.831720f, 0.531789f, 0.103063f, 0.0963948f, 1.0f, 7, 3 },
    { 0.782719f, 0.472596f, 0.103063f, 0.0963948f, 1.0f, 6, 2 },
    { 0.458247f, 0.914376f, 0.241658f, 0.0401800f, 0.63f, 10, 11 },
    { 0.631741f, 0.795990f, 0.192572f, 0.0506391f, 0.63f, 4, 4 },
    { 0.221183f, 0.333992f, 0.192572f, 0.0506391f, 0.63f, 9, 9 },
    { 0.107287f, 0.435056f, 0.192572f, 0.0506391f, 0.63f, 11, 8 },
    { 0.230454f, 0.543335f, 0.241658f, 0.0401800f, 0.63f, 5, 7 },
    { 0.352298f, 0.390298f, 0.241658f, 0.0401800f, 0.63f, 2, 10 },
} };

// A knob's centre and radius in design pixels.
struct circle
{
    float cx, cy, r;
};

inline constexpr circle centre (const place& p)
{
    const float r = p.size * designheight / 2.0f;
    return { p.x * designwidth + r, p.y * designheight - r, r };
}
} // namespace knobtable

// The knobs by their index in the table (which is not the preset row nor the host's parameter index: `row` of
// each place gives the preset row, and the host's index of a preset row is the row itself).
namespace knobindex
{
inline constexpr int clock = 0, feedback = 1, time = 2, modfrequency = 3, modamount = 4, wet = 5, pingpong = 6,
                     pitch = 7, chew = 8, reverse = 9, lowpass = 10;
}

// What lies under the pointer when it is no knob: the hot areas painted into the background map, by the negative
// codes the editor's `hover` holds for them (0 and up name a knob by its index).
namespace hotarea
{
inline constexpr int nothing = -1, pingpongmode = -2, quality = -3, hold = -4, logo = -5;
}
