#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace artwork
{
// One 8-bit channel, row by row from the top: a coverage mask while drawing, a grey picture when written.
struct Plane
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    Plane() = default;
    Plane (int w, int h) : width (w), height (h), values (static_cast<size_t> (w * h), 0) {}

    std::uint8_t& at (int x, int y) { return values[static_cast<size_t> (y * width + x)]; }
    std::uint8_t at (int x, int y) const { return values[static_cast<size_t> (y * width + x)]; }
};

// The anti-aliased coverage of a path (white fill) on a canvas of the given size, through JUCE's software renderer.
Plane coverage (const juce::Path& path, int width, int height);

// Per pixel: max (a, b), a * (1 - b), or a * b, all in 0..255 coverage terms.
Plane unite (const Plane& a, const Plane& b);
Plane subtract (const Plane& a, const Plane& b);
Plane intersect (const Plane& a, const Plane& b);
} // namespace artwork
