#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's popup look: every size of the menus it draws follows the interface scale.
class wavekiln_look_n_feel : public juce::LookAndFeel_V4
{
public:
    // The current interface scale; the framework sets it whenever the window takes another scale (message thread).
    float menuscale = 1.0f;
};
