#pragma once

#include "lettering.h"

namespace artwork
{
// A ring around a centre: lettering runs along it, centred between its inner and outer edge.
struct Ring
{
    float cx = 0, cy = 0;
    float inner = 0; // radius of the inner edge
    float width = 0;

    float middle() const { return inner + width / 2.0f; }
};

// Angles are in degrees on the screen: 0 points right, 90 down (clockwise, as y grows downwards).
enum class Facing
{
    outward, // letter tops away from the centre, reading clockwise: for text over a knob
    inward   // letter tops towards the centre, reading anticlockwise: for text under a knob, never upside down
};

struct ArcText
{
    Ring ring;
    float centreDegrees = 0;
    Facing facing = Facing::outward;
    float capHeight = 0;     // the letters' cap height, to centre them across the ring
    bool mirrored = false;   // each letter flipped and the order reversed: the line's mirror image along the arc
};

// The line bent along the ring, each glyph turned to follow the arc, the whole centred on centreDegrees.
juce::Path bendLine (const Line& line, const ArcText& placement);

// The angle the line takes up along the ring's middle.
float spanDegrees (const Line& line, const Ring& ring);

// A band of the ring from one angle to the other (clockwise) with round ends; the ends' half-discs lie beyond
// the two angles.
juce::Path ringBand (const Ring& ring, float fromDegrees, float toDegrees);
} // namespace artwork
