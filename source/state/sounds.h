#pragma once

#include "state/parameterrows.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

// The designed sounds built into the plug-in: starting points that show what the instrument does, beside the
// user's own twenty programs. Each is a file of three lines, `name: `, `description: ` and `preset: ` (a preset
// text with the comma), kept one per file under resources/sounds, in the folder of its category.
// Threads: any; the library is read once, on first use, and never changes.
struct sound
{
    juce::String key;         // the file's name without its extension: stable, for hosts' preset lists
    juce::String name;        // shown in menus and hosts
    juce::String description; // one line
    juce::String preset;      // the preset text
    std::array<float, presetvaluecount> values {};
    int category = 0;         // index into sounds::categories
};

// What a musician browses the sounds by: the folder the files are kept in, the name menus and hosts show, and the
// one-word tag for hosts that filter by features.
struct soundcategory
{
    const char* folder;
    const char* name;
    const char* tag;
};

namespace sounds
{
// One sound file's text read; nothing, with what is wrong in `error`, when a line is missing, out of order or empty,
// or the preset text does not read.
std::optional<sound> parse (const juce::String& key, const juce::String& text, juce::String& error);

// The categories, in the order menus show them.
inline constexpr soundcategory categories[] = {
    { "classic", "Classic", "classic" },
    { "rhythmic", "Rhythmic", "rhythmic" },
    { "stereo", "Stereo", "stereo" },
    { "modulated", "Modulated", "modulated" },
    { "pitch", "Pitch", "pitch" },
    { "reverse", "Reverse", "reverse" },
    { "ambient", "Ambient and Freeze", "ambient" },
    { "lofi", "Lo-fi and Broken", "lo-fi" },
};

// The index of the category kept in `folder`, -1 for none.
int categoryof (const juce::String& folder);

// The built-in sounds by category, in the order of `categories`, and by name within one.
const std::vector<sound>& library();

// The index of the sound named `name` or keyed `name` (either, ignoring case), -1 for none.
int find (const juce::String& name);

// Whether `values` still hold sound `s`: every value as near as one that went through its parameter's 0-to-1
// range and back comes (ping-pong's -1 to 1 rounds on the way).
bool holds (const std::array<float, presetvaluecount>& values, const sound& s);

// A host state that names a sound instead of holding the plug-in's whole state (a VST3 preset of a built-in sound),
// and the key such a state names (empty for any other state).
std::string stateof (const sound& s);
juce::String keyofstate (const std::string& state);
} // namespace sounds
