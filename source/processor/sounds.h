#pragma once

#include "processor/pluginparams.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

// The designed sounds built into the plug-in: starting points that show what the instrument does, beside the
// user's own twenty programs. Each is a file of three lines, `name: `, `description: ` and `preset: ` (a preset
// text with the comma), kept one per file under resources/sounds.
struct sound
{
    juce::String key;         // the file's name without its extension: stable, for hosts' preset lists
    juce::String name;        // shown in menus and hosts
    juce::String description; // one line
    juce::String preset;      // the preset text
    std::array<float, presetvaluecount> values {};
};

namespace sounds
{
// One sound file's text read; nothing, with what is wrong in `error`, when a line is missing, out of order or empty,
// or the preset text does not read.
std::optional<sound> parse (const juce::String& key, const juce::String& text, juce::String& error);

// The built-in sounds, in the order of their files' names.
const std::vector<sound>& library();

// The index of the sound named `name` or keyed `name` (either, ignoring case), -1 for none.
int find (const juce::String& name);

// A host state that names a sound instead of holding the plug-in's whole state (a VST3 preset of a built-in sound),
// and the key such a state names (empty for any other state).
std::string stateof (const sound& s);
juce::String keyofstate (const std::string& state);
} // namespace sounds
