#pragma once

#include "extensions.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What a plug-in module gives the adapter: its descriptor (generated from the build settings) and its processor.
namespace clapadapter
{
const clap_plugin_descriptor_t& descriptor();
}

// JUCE's usual factory of a plug-in's processor, constructed with its default constructor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
