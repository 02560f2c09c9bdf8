#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

// The presets a plug-in has built in, for hosts' preset browsers: the plug-in supplies both functions in the
// PRESETS source it gives clapadapter_add_plugin; without one, it has none and no preset discovery is offered.
namespace clapadapter
{
struct factorypreset
{
    std::string key;         // stable: the load key hosts keep
    std::string name;
    std::string description;
    std::vector<std::string> features; // what a host's browser filters by, such as the preset's category
};

// Any thread; the same list every call.
const std::vector<factorypreset>& factorypresets();

// Main thread: loads the preset keyed `key` into `processor` as the user choosing it in the plug-in would; false
// when no preset has that key.
bool loadfactorypreset (juce::AudioProcessor& processor, const std::string& key);

// The preset-discovery factory for the module's entry, or nothing when the plug-in has no presets.
const void* presetdiscoveryfactory();
} // namespace clapadapter
