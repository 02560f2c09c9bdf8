#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace artwork
{
// The weights of League Spartan the artwork uses, read from their .otf files.
struct Typefaces
{
    juce::Typeface::Ptr semibold, bold, black;

    // Throws std::runtime_error naming the first file that is missing or unreadable.
    static Typefaces load (const std::string& folder);
};

// The font whose capital H is capHeight pixels tall.
juce::Font fontWithCapHeight (const juce::Typeface::Ptr& typeface, float capHeight);

// A line of text on a baseline at y = 0 starting at x = 0, glyph by glyph, with extra tracking between letters.
struct Line
{
    struct Glyph
    {
        juce::Path outline; // in line coordinates
        float left = 0, right = 0;
    };

    std::vector<Glyph> glyphs; // the visible ones; spaces only advance
    float width = 0;

    juce::Path outline (const juce::AffineTransform& transform = {}) const;
};

Line layLine (const juce::Font& font, const juce::String& text, float tracking = 0.0f);
} // namespace artwork
