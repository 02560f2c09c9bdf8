#pragma once

#include "processor/processor.h"
#include "state/textformat.h"
#include "fuzzrequire.h"

#include <cstdlib>
#include <memory>

// One processor for the whole fuzzing run, as a host keeps one instance for many calls. Its settings file lives
// wherever HOME points; the runner points it at a folder of its own.
// Neither is ever destroyed: JUCE's shutdown at exit would run after its own statics are gone.
inline TWNDLAudioProcessor& fuzzprocessor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new TWNDLAudioProcessor();
    juce::ignoreUnused (juce);
    return *processor;
}

// Text as JUCE strings always hold it (the clipboard hands over well-formed text).
inline juce::String fuzztext (const uint8_t* data, size_t size)
{
    const auto valid = textformat::validutf8 (reinterpret_cast<const char*> (data), size);
    return juce::String::fromUTF8 (valid.data(), (int) valid.size());
}
