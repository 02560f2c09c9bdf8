#pragma once

#include "state/statereader.h"

#include <juce_core/juce_core.h>

// A host state in the newest layout: text lines ended by line feeds (the writer of the stream adds the zero byte
// that ends it), which statereader::read gives back whole. Threads: pure (any thread).
namespace statewriter
{
inline constexpr int version = 1;

juce::String text (const statereader::snapshot& state);
} // namespace statewriter
