/*
 * Writes a snapshot line by line in the order statereader::read takes a version 1 state, so a
 * change to the order or number of lines must be made in both.
 */
#include "state/statewriter.h"

#include "state/textformat.h"

juce::String statewriter::text (const statereader::snapshot& state)
{
    juce::String text;
    const auto line = [&text] (const juce::String& s) { text << s << "\n"; };
    line (juce::String (version));
    line (juce::String (state.current));
    line (textformat::exact (state.hold));
    line (state.oversampling ? "1" : "0");
    for (const auto& program : state.programs)
    {
        line (program.name);
        for (const float v : program.values)
            line (textformat::exact (v));
    }
    return text;
}
