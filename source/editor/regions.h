#pragma once

#include <array>

// The keyed regions of the background map: the value each region's pixels carry in red, and the box (design pixels,
// inclusive, y from the top) no pixel of it leaves. The artwork generator keeps to the boxes, and the editor only
// lets a region pass touch its own box.
namespace regions
{
struct box
{
    int red; // 16 x the key in sixteenths, or the overlap marker
    int left, top, right, bottom;
    bool variants; // the green and blue artwork differ (the editor picks one by a switch)
    int knob;      // the knob whose label it is (knob table index), or -1
};

// The pixels where the time and ping-pong label arcs overlap.
inline constexpr int overlap = 56;

inline constexpr std::array<box, 15> boxes { {
    { 16, 296, 23, 464, 167, false, 0 },   // title arc around the clock
    { 32, 174, 44, 290, 102, false, 10 },  // low-pass label
    { 48, 321, 169, 456, 303, false, 2 },  // time label
    { overlap, 393, 280, 431, 319, false, -1 },
    { 64, 298, 305, 443, 410, true, 6 },   // ping-pong label and its POST/PRE mode
    { 80, 134, 177, 253, 277, true, 9 },   // reverse label
    { 96, 385, 199, 438, 233, false, 4 },  // modulation amount label
    { 112, 435, 185, 482, 255, false, 3 }, // modulation frequency label
    { 128, 229, 220, 350, 346, false, 1 }, // feedback label
    { 144, 71, 27, 155, 143, false, 7 },   // pitch label
    { 160, 207, 371, 296, 450, false, 5 }, // dry/wet label
    { 176, 34, 162, 165, 226, false, 8 },  // chew label
    { 192, 9, 335, 49, 377, true, -1 },    // hold button: unlit, lit
    { 208, 9, 382, 118, 401, true, -1 },   // quality switch: high, low
    { 224, 9, 406, 159, 455, true, -1 },   // the maker's logo, and its wipe mask
} };

// The smallest box holding every region a pass for key `key` (in sixteenths) draws or blanks: its own, and the
// overlap marker for the time and ping-pong labels.
inline constexpr box reach (int key)
{
    box b { 16 * key, 10000, 10000, -1, -1, false, -1 };
    for (const auto& r : boxes)
    {
        const bool mine = r.red == 16 * key || (r.red == overlap && (key == 3 || key == 4));
        if (! mine)
            continue;
        b.left = r.left < b.left ? r.left : b.left;
        b.top = r.top < b.top ? r.top : b.top;
        b.right = r.right > b.right ? r.right : b.right;
        b.bottom = r.bottom > b.bottom ? r.bottom : b.bottom;
    }
    return b;
}
} // namespace regions
