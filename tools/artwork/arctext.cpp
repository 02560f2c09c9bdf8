#include "arctext.h"

#include <cmath>

namespace artwork
{
namespace
{
constexpr float degrees = juce::MathConstants<float>::pi / 180.0f;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
} // namespace

float spanDegrees (const Line& line, const Ring& ring)
{
    return line.width / ring.middle() / degrees;
}

juce::Path bendLine (const Line& line, const ArcText& placement)
{
    const auto& ring = placement.ring;
    const bool outward = placement.facing == Facing::outward;
    // The baseline sits half a cap height inside (outward) or outside (inward) the ring's middle, so the capitals
    // are centred across the band; advances are measured along the middle, where the letters' bulk is.
    const float baseline = ring.middle() + (outward ? -0.5f : 0.5f) * placement.capHeight;
    const float centre = placement.centreDegrees * degrees;

    juce::Path bent;
    for (const auto& glyph : line.glyphs)
    {
        const float glyphCentre = (glyph.left + glyph.right) / 2.0f;
        float along = (glyphCentre - line.width / 2.0f) / ring.middle(); // radians from the text's centre
        if (placement.mirrored)
            along = -along;
        const float angle = outward ? centre + along : centre - along;

        auto transform = juce::AffineTransform::translation (-glyphCentre, 0.0f);
        if (placement.mirrored)
            transform = transform.scaled (-1.0f, 1.0f);
        transform = transform.rotated (outward ? angle + halfPi : angle - halfPi)
                        .translated (ring.cx + baseline * std::cos (angle), ring.cy + baseline * std::sin (angle));
        bent.addPath (glyph.outline, transform);
    }
    return bent;
}

juce::Path ringBand (const Ring& ring, float fromDegrees, float toDegrees)
{
    // JUCE's arcs count clockwise from twelve o'clock.
    const float from = fromDegrees * degrees + halfPi;
    const float to = toDegrees * degrees + halfPi;
    const float outer = ring.inner + ring.width;
    const float cap = ring.width / 2.0f;
    const auto endCentre = [&] (float a) {
        return juce::Point<float> (ring.cx + ring.middle() * std::sin (a), ring.cy - ring.middle() * std::cos (a));
    };

    juce::Path band;
    band.addCentredArc (ring.cx, ring.cy, outer, outer, 0.0f, from, to, true);
    const auto end = endCentre (to);
    band.addCentredArc (end.x, end.y, cap, cap, 0.0f, to, to + juce::MathConstants<float>::pi, false);
    band.addCentredArc (ring.cx, ring.cy, ring.inner, ring.inner, 0.0f, to, from, false);
    const auto start = endCentre (from);
    band.addCentredArc (start.x, start.y, cap, cap, 0.0f, from + juce::MathConstants<float>::pi,
                        from + juce::MathConstants<float>::twoPi, false);
    band.closeSubPath();
    return band;
}
} // namespace artwork
