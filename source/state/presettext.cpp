#include "state/presettext.h"

#include "state/textformat.h"

#include <stdexcept>
#include <string>

namespace
{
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

bool presettext::read (const juce::String& text, char separator, std::array<float, presetvaluecount>& values,
                       juce::String& failure)
{
    try
    {
        fieldreader fields (text, separator);
        textformat::readint (fields.next());
        for (auto& v : values)
            v = textformat::readfloat (fields.next());
        return true;
    }
    catch (const std::exception& e)
    {
        failure = e.what();
        return false;
    }
}

juce::String presettext::write (const std::array<float, presetvaluecount>& values, char separator, int version)
{
    const juce::String sep = juce::String::charToString ((juce::juce_wchar) (unsigned char) separator);
    juce::String text = juce::String (version) + sep;
    for (const float v : values)
        text += textformat::exact (v) + sep;
    return text;
}
