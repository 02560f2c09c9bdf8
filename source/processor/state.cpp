#include "processor/processor.h"

#include "processor/programstore.h"
#include "processor/sounds.h"
#include "processor/textformat.h"

#include <optional>
#include <stdexcept>
#include <string>

// The host state: text lines ended by line feeds, then one zero byte. Version 1 holds the current program, hold,
// oversampling and the twenty programs (a name line and twelve value lines each); the older version 0 is still
// read. A load never glides: the parameters jump to the stored program.

namespace
{
constexpr int programcount = 20;
constexpr int olderprogramcount = 8;

// Hands out the lines of a state one by one, so that a hostile block costs no more than a copy of it.
class linereader
{
public:
    explicit linereader (std::string text) : source (std::move (text)) {}

    std::optional<std::string> next()
    {
        if (position >= source.size())
            return std::nullopt;
        const auto end = source.find ('\n', position);
        std::string line = source.substr (position, end == std::string::npos ? std::string::npos : end - position);
        position = end == std::string::npos ? source.size() : end + 1;
        return line;
    }

    // A missing line is a failure, for names as for numbers: it would otherwise wipe what it stands for.
    std::string need()
    {
        auto line = next();
        if (! line)
            throw std::invalid_argument ("the state ends early");
        return *line;
    }

    int integer() { return textformat::readint (need()); }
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
    std::string source;
    size_t position = 0;
};

// The block as UTF-8 text up to its first zero character. A byte-order mark says UTF-16; anything else is read
// as UTF-8, with malformed sequences made harmless.
std::string statetext (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return juce::String::createStringFromData (data, size).toStdString();

    size_t length = 0;
    while (length < (size_t) size && bytes[length] != 0)
        ++length;
    size_t start = length >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    return textformat::validutf8 (static_cast<const char*> (data) + start, length - start);
}

juce::String line (const juce::String& text)
{
    return text + "\n";
}
} // namespace

void TWNDLAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::String text;
    text << line (juce::String (stateversion)) << line (juce::String (programindex.load()))
         << line (textformat::exact (paramtable.holdtarget.load()))
         << line (paramtable.oversamplingon ? "1" : "0");
    for (const auto& program : programs)
    {
        text << line (program.name);
        for (int i = 0; i < presetvaluecount; ++i)
            text << line (textformat::exact (programstore::get (program, i)));
    }
    juce::MemoryOutputStream stream (destData, false);
    stream.writeString (text);
}

void TWNDLAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    started = true;

    // A VST3 preset of one of the built-in sounds holds only the sound's key: it loads into the current program as
    // choosing it in the menu does, and every other program stays as it is. An unknown key changes nothing.
    if (const auto key = sounds::keyofstate (statetext (data, sizeInBytes)); key.isNotEmpty())
    {
        if (const int index = sounds::find (key); index >= 0)
            loadsound (index);
        return;
    }

    linereader lines (statetext (data, sizeInBytes));

    float hold = paramtable.holdtarget.load();
    bool oversampling = paramtable.oversamplingon.load();
    try
    {
        const int version = lines.integer();
        const int current = lines.integer();
        if (current < 0 || current >= programcount)
            throw std::out_of_range ("no program " + std::to_string (current));
        programindex = current;

        const auto switches = [&] {
            hold = lines.number() > 0.5f ? 1.0f : 0.0f;
            oversampling = lines.number() > 0.5f;
        };

        if (version >= 1)
        {
            switches();
            for (auto& program : programs)
            {
                program.name = lines.name();
                for (int i = 0; i < presetvaluecount; ++i)
                    programstore::set (program, i, lines.number());
            }
        }
        else
        {
            for (int i = 0; i < presetvaluecount; ++i)
                programstore::set (programs[(size_t) current], i, lines.number());
            switches();
            for (int p = 0; p < olderprogramcount; ++p)
            {
                programs[(size_t) p].name = lines.name();
                // The current program's values came first; its own block is passed over unread, so a bad line
                // there cannot keep the programs after it from loading.
                for (int i = 0; i < presetvaluecount; ++i)
                {
                    if (p == current)
                        lines.need();
                    else
                        programstore::set (programs[(size_t) p], i, lines.number());
                }
            }
        }
    }
    catch (const std::exception& failure)
    {
        const juce::String what (failure.what());
        debug (what.isEmpty() ? juce::String ("Error loading saved data") : "Error loading saved data: " + what);
    }

    // Bring the parameters and the engine in line with whatever the current program now holds.
    const auto& program = programs[(size_t) programindex.load()];
    for (int i = 0; i < presetvaluecount; ++i)
    {
        const auto& rowinfo = paramtable.specs[(size_t) i];
        const float value = programstore::get (program, i);
        setnormalized (i, rowinfo.normalize (value));
        snaprow (i, rowinfo.denormalize (parameterobjects[(size_t) i]->getValue()));
    }

    setnormalized (holdindex, hold);
    paramtable.holdtarget = hold;
    snaphold();
    setnormalized (oversamplingindex, oversampling ? 1.0f : 0.0f);
    // Whenever the host restores it, a session starts from its own values, not from a glide out of the last ones.
    landall();
}
