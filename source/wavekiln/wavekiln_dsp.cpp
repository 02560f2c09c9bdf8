/*
 * Registers the processor with its parameter tree by id and keeps each id in listened, so that
 * stoplistening can undo the registrations before the destructor asserts that the list is empty.
 */
#include "wavekiln/wavekiln_dsp.h"

wavekiln_dsp::wavekiln_dsp (const BusesProperties& buses, juce::AudioProcessorValueTreeState* tree)
    : juce::AudioProcessor (buses), parametertree (tree)
{
}

wavekiln_dsp::~wavekiln_dsp()
{
    // The derived class has already stopped listening; nothing may refer to us once we are gone.
    jassert (listened.isEmpty());
}

juce::String wavekiln_dsp::get_preset (int, char)
{
    return "[NOT IMPLEMENTED]";
}

void wavekiln_dsp::set_preset (const juce::String&, int, char, bool)
{
}

bool wavekiln_dsp::is_valid_preset_string (juce::String text, char separator)
{
    text = text.trim();
    // Trimming comes first, so a text of blanks alone is refused here.
    if (text.isEmpty())
        return false;

    juce::String allowed = "-.0123456789";
    if (separator != 0)
        allowed = juce::String::charToString ((juce::juce_wchar) (unsigned char) separator) + allowed;
    if (! text.containsOnly (allowed))
        return false;

    // With ';' as separator, "0.5;1;" passes, while "0.5;1" and ";1;" fail at their ends.
    return text.getLastCharacter() == (juce::juce_wchar) (unsigned char) separator
           && text[0] != (juce::juce_wchar) (unsigned char) separator;
}

void wavekiln_dsp::listento (const juce::String& id)
{
    parametertree->addParameterListener (id, this);
    listened.add (id);
}

void wavekiln_dsp::stoplistening()
{
    for (const auto& id : listened)
        parametertree->removeParameterListener (id, this);
    listened.clear();
}
