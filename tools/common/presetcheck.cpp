#include "presetcheck.h"

#include "state/presettext.h"
#include "state/textformat.h"

#include <stdexcept>

juce::String presetproblem (TWNDLAudioProcessor& processor, const juce::String& text)
{
    std::array<float, presetvaluecount> values {};
    juce::String failure;
    if (presettext::read (text, ',', values, failure) && processor.is_valid_preset_string (text, ','))
        return {};

    // The reader names only the conversion that failed; the fields, in the order it reads them, say where.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return "the preset text is empty";
    juce::StringArray fields;
    fields.addTokens (trimmed, ",", "");
    if (trimmed.endsWithChar (','))
        fields.remove (fields.size() - 1); // the comma that closes the last value
    constexpr int needed = presetvaluecount + 1;
    for (int i = 0; i < fields.size(); ++i)
    {
        const auto& field = fields[i];
        const auto name = i == 0 ? juce::String ("the version (the first number)") : "value " + juce::String (i);
        if (field.isEmpty())
            return name + " is empty";
        const auto quoted = name + " ('" + field + "')";
        try
        {
            if (i == 0)
                textformat::readint (field.toStdString());
            else
                textformat::readfloat (field.toStdString());
        }
        catch (const std::out_of_range&)
        {
            return quoted + " is out of range";
        }
        catch (const std::exception&)
        {
            return quoted + " is not a number";
        }
        // The conversion stops where the digits stop; the processor takes digits, signs, points and exponents only.
        if (! field.containsOnly ("0123456789.-+eE"))
            return quoted + " is not a number";
    }
    if (fields.size() < needed)
        return "the preset text stops after " + juce::String (fields.size()) + " of its " + juce::String (needed)
               + " numbers (the version, then " + juce::String (presetvaluecount) + " values)";
    if (! trimmed.endsWithChar (','))
        return "the preset text must end with a comma";
    return "the preset text does not read";
}
