#include "processor/processor.h"

#include "processor/programstore.h"
#include "processor/textformat.h"

#include <stdexcept>
#include <string>

// A program as one line of text: the state version, then the twelve values in row order, each followed by the
// separator. The editor copies and pastes these through the clipboard, also between instances.

namespace
{
bool validprogram (int index)
{
    return index >= 0 && index < 20;
}

// The fields of a preset text, each ending at the next separator (the last may end with the text).
class fieldreader
{
public:
    fieldreader (const juce::String& text, char separator) : source (text.trim().toStdString()), sep (separator) {}

    // The next field; empty once the text is used up, which no number conversion accepts.
    std::string next()
    {
        if (position >= source.size())
            return {};
        const auto end = source.find (sep, position);
        std::string field = source.substr (position, end == std::string::npos ? std::string::npos : end - position);
        position = end == std::string::npos ? source.size() : end + 1;
        return field;
    }

private:
    std::string source;
    char sep;
    size_t position = 0;
};
} // namespace

juce::String TWNDLAudioProcessor::get_preset (int index, char separator)
{
    if (! validprogram (index))
        return {};
    const juce::String sep = juce::String::charToString ((juce::juce_wchar) (unsigned char) separator);
    juce::String text = juce::String (stateversion) + sep;
    for (int i = 0; i < presetvaluecount; ++i)
        text += textformat::exact (programstore::get (programs[(size_t) index], i)) + sep;
    return text;
}

void TWNDLAudioProcessor::set_preset (const juce::String& text, int index, char separator, bool report)
{
    if (! validprogram (index))
        return;

    const auto backup = get_preset (index, ',');
    auto& program = programs[(size_t) index];
    try
    {
        fieldreader fields (text, separator);
        textformat::readint (fields.next());
        for (int i = 0; i < presetvaluecount; ++i)
            programstore::set (program, i, textformat::readfloat (fields.next()));
    }
    catch (const std::exception& failure)
    {
        const juce::String what (failure.what());
        if (report)
            debug (what.isEmpty() ? juce::String ("Error loading saved data")
                                  : "Error loading saved data: " + what);
        set_preset (backup, index, ',', false);
        return;
    }

    if (index == programindex)
        for (int i = 0; i < presetvaluecount; ++i)
            setnormalized (i, paramtable.specs[(size_t) i].normalize (programstore::get (program, i)));
}
