#include "processor/processor.h"

#include "state/presettext.h"
#include "state/programstore.h"
#include "state/statewriter.h"

// A program as one line of text: the state version, then the twelve values in row order, each followed by the
// separator. The editor copies and pastes these through the clipboard, also between instances.

namespace
{
bool validprogram (int index)
{
    return index >= 0 && index < 20;
}
} // namespace

juce::String TWNDLAudioProcessor::get_preset (int index, char separator)
{
    if (! validprogram (index))
        return {};
    return presettext::write (programstore::valuesof (programs[(size_t) index]), separator, statewriter::version);
}

void TWNDLAudioProcessor::set_preset (const juce::String& text, int index, char separator, bool report)
{
    if (! validprogram (index))
        return;

    // Read whole before any of it is stored: the engine never sees a program half written. After a failure the
    // program's own text is read back, which sets the current program's parameters to the same values again.
    std::array<float, presetvaluecount> values {};
    juce::String failure;
    if (! presettext::read (text, separator, values, failure))
    {
        if (report)
            debug (failure.isEmpty() ? juce::String ("Error loading saved data") : "Error loading saved data: " + failure);
        set_preset (get_preset (index, ','), index, ',', false);
        return;
    }
    // A paste into the program a glide is heading for replaces where it heads: the glide ends first.
    if (index == programindex)
        endglide();
    auto& program = programs[(size_t) index];
    for (int i = 0; i < presetvaluecount; ++i)
        programstore::set (program, i, values[(size_t) i]);

    if (index == programindex)
        for (int i = 0; i < presetvaluecount; ++i)
            setnormalized (i, parameterrows[(size_t) i].normalize (programstore::get (program, i)));
}
