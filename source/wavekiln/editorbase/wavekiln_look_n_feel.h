#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's popup look: every size of the menus it draws follows the interface scale, and help texts are
// wrapped to the menu's width in its own font.
class wavekiln_look_n_feel : public juce::LookAndFeel_V4
{
public:
    // The current interface scale; the framework sets it whenever the window takes another scale (message thread).
    float menuscale = 1.0f;

    // The text with line breaks put in at spaces, so that no line reaches 150 pixels of the popup font at scale 1
    // (the limit and the font grow together with the scale). Breaks already in the text stay; a word longer than the
    // limit stands alone on its line. The int is not used.
    juce::String add_line_breaks (juce::String text, int);
};
