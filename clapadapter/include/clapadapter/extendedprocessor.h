#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace clapadapter
{
// What a JUCE processor can offer a CLAP host beyond JUCE's own interface. The adapter looks for it on the
// processor it makes; a processor without it is driven through JUCE's interface alone, where a host's parameter
// change announces itself through JUCE's listener calls (and their locks) on the audio thread.
class extendedprocessor
{
public:
    virtual ~extendedprocessor() = default;

    // The audio thread during a block (or the main thread while the plug-in is inactive): a host's new value for
    // the parameter at `index`, normalised, finite and within 0..1. It takes effect from the next sample
    // processed, without a lock, an allocation or a wait. JUCE's listeners hear of it later, on the main thread,
    // when the adapter calls the parameter's sendValueChangedMessageToListeners; by then the processor has taken
    // it, so that announcement must change nothing more.
    virtual void sethostvalue (int index, float normalized) noexcept = 0;

    // Any thread: the normalised value a text typed for the parameter at `index` stands for, or nothing when the
    // text does not read as one of its values.
    virtual std::optional<float> valuefortext (int index, const juce::String& text) const = 0;

    // Main thread: whether the processor runs at this sample rate.
    virtual bool supportsrate (double rate) const = 0;

    // Main thread: restores a saved state whole and says so, or leaves everything as it was and returns false.
    virtual bool loadstate (const void* data, int size) = 0;
};
} // namespace clapadapter
