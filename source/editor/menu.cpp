/*
 * Builds the editor's context menu and acts on the id chosen from it. buildmenu adds the list
 * index of a scale or sound to a base id, and menuresult subtracts the same base to get the index
 * back, so both must agree on the order of the lists. The help follows `hover` as it stands when
 * the menu is built.
 */
#include "editor/editor.h"

#include "state/sounds.h"

#include <cmath>

// The right-click menu: copy and paste the current program as preset text, randomize, choose the interface scale,
// load one of the designed sounds, and at its foot the help text of the control that was clicked.

namespace
{
// Scales have the ids 21 to 100 and sounds 101 and up, so at most 80 scales fit before the ranges
// meet. 0 stays unused because JUCE returns it for a menu closed without a choice.
enum items
{
    copyitem = 1,
    pasteitem = 2,
    randomizeitem = 3,
    firstscale = 21,
    firstsound = 101,
    helpitem = -1
};
} // namespace

juce::String TWNDLAudioProcessorEditor::areahelp (int code)
{
    switch (code)
    {
        case hotarea::hold: return "Disables input and sets feedback to 100%, thus holding the current sound until disabled.";
        case hotarea::quality: return "Turns oversampling on/off";
        case hotarea::logo: return "Trust the process!";
        case hotarea::pingpongmode:
            return "If set to 'POST', the ping-pong knob shortens the initial delay for the left or right channels.\n"
                   "If set to 'PRE' this also affects the feedback, creating interesting polyrythmic patterns.";
        default: return {};
    }
}

juce::PopupMenu TWNDLAudioProcessorEditor::buildmenu()
{
    juce::PopupMenu scales;
    const auto list = ui_scales.all();
    const size_t current = ui_scales.selected();
    for (size_t k = 0; k < list.size(); ++k)
    {
        const double percent = (double) list[k] * 100.0;
        // Rounded, not cut: 1.15 held as a float is about 1.14999998, which truncation alone would
        // show as 114%.
        const auto whole = (int) std::trunc (percent + std::copysign (0.5, percent));
        scales.addItem (firstscale + (int) k, juce::String (whole) + "%", true, k == current);
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookandfeel);
    menu.addItem (copyitem, "'Copy preset");
    const auto clipboard = juce::SystemClipboard::getTextFromClipboard();
    menu.addItem (pasteitem, "'Paste preset", audioprocessor.is_valid_preset_string (clipboard, ','));
    menu.addItem (randomizeitem, "'Randomize");
    menu.addSeparator();
    menu.addSubMenu ("'Scale", scales);

    // A submenu per category; each sound with the wide margin the scales have: the tick of the loaded sound sits
    // in it, clear of the frame and the name.
    juce::PopupMenu soundmenu;
    const auto& all = sounds::library();
    const int loaded = audioprocessor.model.loadedsound();
    for (int c = 0; c < (int) std::size (sounds::categories); ++c)
    {
        juce::PopupMenu category;
        // The id carries the index in the whole library, not the place within the category, as
        // menuresult passes it straight to loadsound.
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k].category == c)
                category.addItem (firstsound + (int) k, all[k].name, true, (int) k == loaded);
        if (category.getNumItems() > 0)
            soundmenu.addSubMenu (juce::String ("'") + sounds::categories[c].name, category);
    }
    menu.addSubMenu ("'Sounds", soundmenu);

    const int code = hover.load();
    // 0, the clock, and -1, nothing, get no help; 1 and up index the knobs, -2 and below name a
    // painted area.
    const juce::String help = code >= 1    ? lookandfeel.add_line_breaks (knobs[(size_t) code].description, 0)
                              : code <= hotarea::pingpongmode ? lookandfeel.add_line_breaks (areahelp (code), 0)
                                           : juce::String();
    if (help.isNotEmpty())
    {
        menu.addSeparator();
        menu.addItem (helpitem, "'" + help, false, false);
    }
    return menu;
}

void TWNDLAudioProcessorEditor::menuresult (int id)
{
    const int current = audioprocessor.getCurrentProgram();
    // Tested from the highest base down, since each range is open above: 103 is sound 2, 23 is
    // scale 2. 0 and -1 match no branch and do nothing.
    if (id >= firstsound)
        audioprocessor.model.loadsound (id - firstsound);
    else if (id >= firstscale)
        choose_scale ((size_t) (id - firstscale));
    else if (id == randomizeitem)
        audioprocessor.randomize();
    else if (id == pasteitem)
        audioprocessor.set_preset (juce::SystemClipboard::getTextFromClipboard(), current, ',', false);
    else if (id == copyitem)
        juce::SystemClipboard::copyTextToClipboard (audioprocessor.get_preset (current, ','));
}
