#pragma once

#include "wavekiln/editorbase/wavekiln_look_n_feel.h"

// The editor's popup menu: black with a white frame, white text, a white highlight with black text, in the first
// installed of four sans-serif families, every size scaled with the interface scale. A leading apostrophe in an
// item's text is a style mark, not shown: a narrow left margin, and italics when the item is disabled (the help
// text at the menu's foot).
class LookNFeel : public wavekiln_look_n_feel
{
public:
    LookNFeel();
    ~LookNFeel() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    // The family among `candidates` ("|"-separated, best first) that `installed` holds, or "None".
    static juce::String choosefont (const juce::String& candidates, const juce::StringArray& installed);

    // The first of the four families installed, or "None"; found when first asked for.
    const juce::String& family();

    juce::Colour fillcolour { 0xff000000 };
    juce::Colour linecolour { 0xffffffff };

private:
    juce::String fontname;
};
