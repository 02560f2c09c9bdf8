#include "state/statereader.h"

#include "state/textformat.h"

#include <stdexcept>

// Version 1 holds the current program, hold, oversampling and the twenty programs (a name line and twelve value
// lines each); the older version 0 holds the current program's values first, then the switches and eight programs.

namespace
{
constexpr int olderprogramcount = 8;

// Hands out the lines of a state one by one, so that a hostile block costs no more than a copy of it.
class linereader
{
public:
    explicit linereader (const statereader::statetext& state) : source (state.text), terminated (state.terminated) {}

    // A missing line is a failure, for names as for numbers: it would otherwise wipe what it stands for. So is a
    // last line without its line feed in a block that lost its end: its number may have lost digits.
    std::string need()
    {
        if (position >= source.size())
            throw std::invalid_argument ("the state ends early");
        const auto end = source.find ('\n', position);
        if (end == std::string::npos && ! terminated)
            throw std::invalid_argument ("the state ends inside a line");
        std::string line = source.substr (position, end == std::string::npos ? std::string::npos : end - position);
        position = end == std::string::npos ? source.size() : end + 1;
        return line;
    }

    int integer() { return textformat::readint (need()); }

    // Whether anything but empty lines follows what was read.
    bool more() const { return source.find_first_not_of ("\r\n", position) != std::string::npos; }
    float number() { return textformat::readfloat (need()); }

    // A name is raw text; a carriage return (from an edited file) must not end up inside the next state.
    juce::String name()
    {
        auto line = need();
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        return juce::String::fromUTF8 (line.data(), (int) line.size()).replaceCharacter ('\r', ' ');
    }

private:
    const std::string& source;
    const bool terminated;
    size_t position = 0;
};
} // namespace

statereader::statetext statereader::textof (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return { juce::String::createStringFromData (data, size).toStdString(), false };

    size_t length = 0;
    while (length < (size_t) size && bytes[length] != 0)
        ++length;
    const size_t start = length >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    return { textformat::validutf8 (static_cast<const char*> (data) + start, length - start), length < (size_t) size };
}

std::optional<statereader::snapshot> statereader::read (const statetext& state,
                                                        const std::array<pluginpreset, programcount>& programs,
                                                        juce::String& failure)
{
    snapshot s;
    s.programs = programs;
    linereader lines (state);
    const auto value = [&] (int row) {
        const auto& r = parameterrows[(size_t) row];
        return juce::jlimit (r.rangemin, r.rangemax, lines.number());
    };
    try
    {
        // A later version may have moved or added lines: read as this one, its values would land in the wrong
        // places.
        const int version = lines.integer();
        if (version > 1)
            throw std::invalid_argument ("the state comes from a later version of the plug-in (state version "
                                         + std::to_string (version) + ")");
        s.current = lines.integer();
        if (s.current < 0 || s.current >= programcount)
            throw std::out_of_range ("no program " + std::to_string (s.current));

        const auto switches = [&] {
            s.hold = lines.number() > 0.5f ? 1.0f : 0.0f;
            s.oversampling = lines.number() > 0.5f;
        };

        if (version >= 1)
        {
            switches();
            for (auto& program : s.programs)
            {
                program.name = lines.name();
                for (int i = 0; i < presetvaluecount; ++i)
                    program.values[(size_t) i] = value (i);
            }
            if (lines.more())
                throw std::invalid_argument ("the state goes on past its last program");
        }
        else
        {
            for (int i = 0; i < presetvaluecount; ++i)
                s.programs[(size_t) s.current].values[(size_t) i] = value (i);
            switches();
            for (int p = 0; p < olderprogramcount; ++p)
            {
                s.programs[(size_t) p].name = lines.name();
                // The current program's values came first; its own block is passed over.
                for (int i = 0; i < presetvaluecount; ++i)
                {
                    if (p == s.current)
                        lines.need();
                    else
                        s.programs[(size_t) p].values[(size_t) i] = value (i);
                }
            }
        }
    }
    catch (const std::exception& e)
    {
        failure = e.what();
        return std::nullopt;
    }
    return s;
}
