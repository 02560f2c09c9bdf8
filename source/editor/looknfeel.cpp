/*
 * Measures and paints the items of the editor's popup menus. An item is sized by
 * getIdealPopupMenuItemSize and painted by drawPopupMenuItem; both start from getPopupMenuFont,
 * shrink the font to the height at hand and read the same leading apostrophe, so a margin changed
 * in one has to be changed in the other. The font family is looked up once and kept in `fontname`.
 */
#include "editor/looknfeel.h"

#include <cmath>

namespace
{
bool marked (const juce::String& text)
{
    return text.startsWithChar ('\'');
}
} // namespace

LookNFeel::LookNFeel()
{
    // Alpha 0: the background that is seen is painted by drawPopupMenuBackground.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
}

const juce::String& LookNFeel::family()
{
    // Looking through the installed fonts takes a while the first time in a process (tens of milliseconds): it
    // waits for the first menu, or the editor's first idle moment, not for the editor's opening.
    if (fontname.isEmpty())
    {
        juce::StringArray installed;
        for (const auto& name : juce::Font::findAllTypefaceNames())
            if (! name.startsWithChar ('.'))
                installed.addIfNotAlreadyThere (name);
        installed.sort (false);
        // choosefont answers "None" when nothing matches, so `fontname` is not empty after this
        // and the slow search is not repeated even where none of the four is installed.
        fontname = choosefont ("Tahoma|Helvetica Neue|Helvetica|Roboto", installed);
    }
    return fontname;
}

LookNFeel::~LookNFeel() = default;

juce::String LookNFeel::choosefont (const juce::String& candidates, const juce::StringArray& installed)
{
    // The order of the candidates decides, not that of the installed list: with both Helvetica
    // Neue and Helvetica present, the former wins.
    for (const auto& candidate : juce::StringArray::fromTokens (candidates, "|", ""))
        if (installed.contains (candidate))
            return candidate;
    return "None";
}

juce::Font LookNFeel::getPopupMenuFont()
{
    if (family() != "None")
        return juce::Font (family(), "Regular", 18.0f * menuscale);
    return juce::Font (juce::jlimit (0.1f, 10000.0f, 18.0f * menuscale));
}

int LookNFeel::getPopupMenuBorderSize()
{
    return (int) std::floor (menuscale);
}

void LookNFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (linecolour);
    g.fillRect (0, 0, width, height);
    g.setColour (fillcolour);
    g.fillRect (menuscale, menuscale, (float) width - 2.0f * menuscale, (float) height - 2.0f * menuscale);
}

void LookNFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                           int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = (int) (50.0f * menuscale);
        idealHeight = (int) std::floor (menuscale);
        return;
    }

    auto font = getPopupMenuFont();
    // The standard height caps the font: 26 allows at most 20. Zero or less means no cap.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);
    const bool mark = marked (text);
    const auto shown = (mark ? text.substring (1) : text).trim();
    const float fh = font.getHeight();
    const float lh = std::floor (fh * 1.3f);

    const auto lines = juce::StringArray::fromLines (shown);
    idealWidth = 0;
    for (const auto& line : lines)
        idealWidth = std::max (idealWidth, (int) std::ceil (font.getStringWidthFloat (line)));
    // Room beside the text. At scale 1 the 18-high font gives lh = 23: a plain item adds 23, the
    // left margin it is drawn with; a marked one adds 41, of which 5 go to the left and the rest
    // stays free on the right, where the submenu arrow sits.
    idealWidth += mark ? (int) (2.0f * lh - 5.0f * menuscale) : (int) lh;
    idealHeight = (int) std::floor (((float) lines.size() + 0.3f) * fh);
}

void LookNFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                   bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                   const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                   const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        g.setColour (linecolour);
        g.fillRect (0, 0, area.getWidth(), area.getHeight());
        return;
    }

    const bool mark = marked (text);
    auto colour = linecolour;
    if (isActive && isHighlighted)
    {
        g.setColour (linecolour);
        g.fillRect (0, 0, area.getWidth(), area.getHeight());
        colour = fillcolour;
    }
    if (textColourToUse != nullptr)
        colour = *textColourToUse;
    g.setColour (colour);

    // A plain item's margin is as wide as the item is high, so the square for the tick or icon
    // fits in it.
    const int margin = std::min (mark ? (int) (5.0f * menuscale) : area.getHeight(), area.getWidth());
    const auto textarea = area.withTrimmedLeft (margin);

    auto font = getPopupMenuFont();
    if (! isActive && mark)
        font = font.italicised();
    // A one-line item 23 high brings an 18-high font down to about 15.9, smaller than it was
    // measured; a multi-line item is tall enough to keep the full size.
    if (font.getHeight() > (float) area.getHeight() / 1.45f)
        font.setHeight ((float) area.getHeight() / 1.45f);
    g.setFont (font);

    const float h = (float) area.getHeight();
    const auto square = juce::Rectangle<float> (h, h).withCentre ({ (float) area.getX() + (float) margin / 2.0f,
                                                                     (float) area.getY() + h / 2.0f });
    if (icon != nullptr)
        icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    else if (isTicked)
        g.fillEllipse (square.withSizeKeepingCentre (0.4f * h, 0.4f * h));

    if (hasSubMenu)
    {
        const float a = 0.35f * h;
        // Taking off half the arrow's width centres it half an item height from the right edge: an
        // item 20 high gets a triangle 4.9 wide, centred 10 from the edge.
        const float x0 = (float) area.getRight() - 0.5f * h - 0.35f * a;
        const float cy = (float) (area.getY() + area.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle (x0, cy - a / 2.0f, x0 + 0.7f * a, cy, x0, cy + a / 2.0f);
        g.fillPath (arrow);
    }

    g.drawFittedText (mark ? text.substring (1) : text, textarea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font.withHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, textarea, juce::Justification::centredRight, true);
    }
}
