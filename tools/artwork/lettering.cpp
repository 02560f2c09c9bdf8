/*
 * Turns font files and strings into vector outlines that callers can move, bend or fill. A
 * typeface read from disk becomes a font sized by its measured capital H, layLine sets a string in
 * that font as separately placed glyphs, and Line::outline joins them into one path. Unusable
 * fonts end in a std::runtime_error.
 */
#include "lettering.h"

#include <stdexcept>

namespace artwork
{
namespace
{
juce::Typeface::Ptr loadTypeface (const std::string& folder, const char* name)
{
    const juce::File file (juce::String (folder) + "/" + name);
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
        throw std::runtime_error ("font file missing: " + file.getFullPathName().toStdString()
                                  + " (Debian package fonts-league-spartan)");
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr)
        throw std::runtime_error ("font file unreadable: " + file.getFullPathName().toStdString());
    return typeface;
}
} // namespace

Typefaces Typefaces::load (const std::string& folder)
{
    return { loadTypeface (folder, "LeagueSpartan-SemiBold.otf"), loadTypeface (folder, "LeagueSpartan-Bold.otf"),
             loadTypeface (folder, "LeagueSpartan-Black.otf") };
}

// Measures an H drawn at height 100 and scales in proportion: if it came out 70 tall, a cap height
// of 9 would need a font height of about 12.9.
juce::Font fontWithCapHeight (const juce::Typeface::Ptr& typeface, float capHeight)
{
    juce::Font font (typeface);
    font.setHeight (100.0f);
    juce::GlyphArrangement probe;
    probe.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path h;
    probe.createPath (h);
    const float measured = h.getBounds().getHeight();
    // Also keeps the division below from dividing by zero.
    if (measured <= 0.0f)
        throw std::runtime_error ("a font without a capital H");
    font.setHeight (100.0f * capHeight / measured);
    return font;
}

juce::Path Line::outline (const juce::AffineTransform& transform) const
{
    juce::Path path;
    for (const auto& g : glyphs)
        path.addPath (g.outline, transform);
    return path;
}

Line layLine (const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);

    Line line;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const auto& glyph = arrangement.getGlyph (i);
        // Counts spaces too, so a gap between words widens as well; with a tracking of 1.4 the
        // third character moves 2.8.
        const float shift = tracking * static_cast<float> (i);
        // Overwritten on every pass and set before spaces are skipped, so the last character's
        // right edge counts even if it is a space, with no tracking after it.
        line.width = glyph.getRight() + shift;
        if (glyph.isWhitespace())
            continue;
        Line::Glyph g;
        glyph.createPath (g.outline);
        g.outline.applyTransform (juce::AffineTransform::translation (shift, 0.0f));
        g.left = glyph.getLeft() + shift;
        g.right = glyph.getRight() + shift;
        line.glyphs.push_back (std::move (g));
    }
    return line;
}
} // namespace artwork
