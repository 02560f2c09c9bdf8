#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

// The VST3 build as JUCE's own VST3 hosting loads it (fails the test when it cannot).
inline std::unique_ptr<juce::AudioPluginInstance> loadvst3 (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TWNDL_VST3_PATH);
    EXPECT_EQ (found.size(), 1);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}
