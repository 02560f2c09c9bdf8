#include "noticestrip.h"

#include <cmath>
#include <stdexcept>

namespace artwork
{
Plane noticeStrip (const Typefaces& typefaces, const std::vector<juce::String>& phrases, int period)
{
    const auto font = fontWithCapHeight (typefaces.semibold, 10.0f);
    constexpr float slant = 0.2f; // a synthetic italic: tops lean right by a fifth of their height
    constexpr float baseline = 15.0f;
    const Line dot = layLine (font, juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")));

    std::vector<Line> lines;
    float inked = 0;
    for (const auto& phrase : phrases)
    {
        lines.push_back (layLine (font, phrase, 0.3f));
        inked += lines.back().width;
    }
    const float gap = (static_cast<float> (period) - inked) / static_cast<float> (phrases.size());
    if (gap < 3.0f * dot.width)
        throw std::runtime_error ("the notice \"" + phrases.front().toStdString() + " ...\" is too long for "
                                  + std::to_string (period) + " columns: its phrases alone take "
                                  + std::to_string (static_cast<int> (inked)));

    // One period of the strip: gap, phrase, gap, phrase ... so that the gap before the first phrase is the one
    // after the last. Drawn three times, a period apart, so letters leaning over either end wrap round.
    juce::Path period1;
    float x = 0;
    for (const auto& line : lines)
    {
        period1.addPath (dot.outline (juce::AffineTransform::translation (x + (gap - dot.width) / 2.0f, 0.0f)));
        x += gap;
        period1.addPath (line.outline (juce::AffineTransform::translation (x, 0.0f)));
        x += line.width;
    }
    juce::Path strip;
    for (int copy = -1; copy <= 1; ++copy)
        strip.addPath (period1, juce::AffineTransform::shear (-slant, 0.0f)
                                    .translated (static_cast<float> (copy * period), baseline));

    const Plane drawn = coverage (strip, period, bannerHeight);
    Plane out (bannerWidth, bannerHeight);
    for (int y = 0; y < bannerHeight; ++y)
        for (int c = 0; c < period; ++c)
            out.at (c, y) = drawn.at (c, y);
    return out;
}
} // namespace artwork
