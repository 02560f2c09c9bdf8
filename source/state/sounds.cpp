/*
 * Turns the sound files built into the binary into one sorted list and answers questions about it.
 * The list is built on first use: each resource is parsed, given the category of its folder, and
 * kept only if both steps succeed; it is then sorted, and callers share it by reference. An index
 * from the name lookup is a position in that sorted list. The state text and its reader share one
 * prefix, so a host state can carry just a sound's key.
 */
#include "state/sounds.h"

#include "state/presettext.h"
#include "sound_folders.h"
#include "sounds_data.h"

#include <algorithm>
#include <cmath>
#include <iterator>

std::optional<sound> sounds::parse (const juce::String& key, const juce::String& text, juce::String& error)
{
    auto lines = juce::StringArray::fromLines (text.trim());
    lines.removeEmptyStrings();
    sound s;
    s.key = key;
    const std::pair<const char*, juce::String*> fields[] = {
        { "name", &s.name }, { "description", &s.description }, { "preset", &s.preset }
    };
    // Blank lines are already gone, so spacing between the three lines does not count against
    // them; extra lines of text do.
    if (lines.size() != 3)
    {
        error = key + ": three lines expected (name, description, preset), " + juce::String (lines.size()) + " found";
        return std::nullopt;
    }
    for (int i = 0; i < 3; ++i)
    {
        const juce::String prefix = juce::String (fields[i].first) + ":";
        if (! lines[i].startsWith (prefix) || lines[i].substring (prefix.length()).trim().isEmpty())
        {
            error = key + ": line " + juce::String (i + 1) + " must be '" + prefix + " ...'";
            return std::nullopt;
        }
        *fields[i].second = lines[i].substring (prefix.length()).trim();
    }
    juce::String failure;
    if (! presettext::read (s.preset, ',', s.values, failure))
    {
        error = key + ": the preset text does not read (" + failure + ")";
        return std::nullopt;
    }
    return s;
}

int sounds::categoryof (const juce::String& folder)
{
    for (size_t i = 0; i < std::size (categories); ++i)
        if (folder == categories[i].folder)
            return (int) i;
    return -1;
}

const std::vector<sound>& sounds::library()
{
    static const std::vector<sound> all = [] {
        std::vector<sound> parsed;
        for (int i = 0; i < soundfiles::namedResourceListSize; ++i)
        {
            int size = 0;
            const char* data = soundfiles::getNamedResource (soundfiles::namedResourceList[i], size);
            const auto key = juce::String (soundfiles::originalFilenames[i]).upToLastOccurrenceOf (".", false, false);
            // Stays -1 when no entry lists this key or its folder is no category, which drops the
            // sound below.
            int category = -1;
            for (const auto& entry : soundfolders::list)
                if (key == entry.key)
                    category = categoryof (entry.folder);
            juce::String error;
            // The files are checked by the tests; one that does not read, or lies outside the categories, is left
            // out rather than shown broken.
            auto s = parse (key, juce::String::fromUTF8 (data, size), error);
            if (s && category >= 0)
            {
                s->category = category;
                parsed.push_back (std::move (*s));
            }
        }
        std::sort (parsed.begin(), parsed.end(), [] (const sound& a, const sound& b) {
            return a.category != b.category ? a.category < b.category : a.name.compareIgnoreCase (b.name) < 0;
        });
        return parsed;
    }();
    return all;
}

namespace
{
const std::string stateprefix = "TWNDL sound ";
}

std::string sounds::stateof (const sound& s)
{
    return stateprefix + s.key.toStdString() + "\n";
}

juce::String sounds::keyofstate (const std::string& state)
{
    // Matches at position 0 only, so a prefix further in does not count; the trim drops the line
    // feed that stateof adds.
    return state.rfind (stateprefix, 0) == 0 ? juce::String (state.substr (stateprefix.size())).trim() : juce::String();
}

int sounds::find (const juce::String& name)
{
    const auto& all = library();
    // The first match in library order wins, whether by name or by key.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name.equalsIgnoreCase (name.trim()) || all[i].key.equalsIgnoreCase (name.trim()))
            return (int) i;
    return -1;
}

bool sounds::holds (const std::array<float, presetvaluecount>& values, const sound& s)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& rowinfo = parameterrows[i];
        // The tolerance is a millionth of the row's width, so ping-pong, 2 wide, may differ by up
        // to 2e-6.
        if (std::abs (values[i] - s.values[i]) > 1e-6f * (rowinfo.rangemax - rowinfo.rangemin))
            return false;
    }
    return true;
}
