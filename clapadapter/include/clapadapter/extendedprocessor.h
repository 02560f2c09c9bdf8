#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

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

    // Any thread: whether a host may modulate the parameter at `index` (move it for a while without changing its
    // value, as a host's modulator does).
    virtual bool modulatable ([[maybe_unused]] int index) const { return false; }

    // As `sethostvalue`: the host's modulation of a modulatable parameter, `amount` in the parameter's own units
    // (finite). What the processor hears is the parameter's value plus the amount, held within the parameter's
    // range; 0 ends the modulation. It is no change of the value: never stored, never reported, no undo step.
    virtual void sethostmodulation ([[maybe_unused]] int index, [[maybe_unused]] double amount) noexcept {}

    // A page of up to eight parameters (by the processor's parameter ids; an empty id leaves its place free) for a
    // hardware controller, within a named section.
    struct remotepage
    {
        juce::String section, name;
        std::array<juce::String, 8> ids;
    };
    // Main thread: the pages, in the order a controller steps through them.
    virtual std::vector<remotepage> remotepages() const { return {}; }

    // Main thread: what the host says of a parameter. `mapped`: a controller of the host's moves it; `automation`:
    // 0 none, 1 present, 2 playing, 3 recording, 4 overriding. A colour the host leaves to the plug-in is absent.
    // Never part of the state.
    virtual void setmapping ([[maybe_unused]] int index, [[maybe_unused]] bool mapped,
                             [[maybe_unused]] std::optional<juce::Colour> colour)
    {
    }
    virtual void setautomation ([[maybe_unused]] int index, [[maybe_unused]] int automation,
                                [[maybe_unused]] std::optional<juce::Colour> colour)
    {
    }

    // What a state is saved for. A processor may leave out of a preset what belongs to the session only.
    enum class statepurpose
    {
        preset,
        duplicate,
        project
    };
    // Main thread: the state for that purpose, at most a megabyte; by default the whole state, whatever the
    // purpose, where the implementer is a JUCE processor (else an empty state).
    virtual void savestate (juce::MemoryBlock& block, [[maybe_unused]] statepurpose purpose)
    {
        if (auto* processor = dynamic_cast<juce::AudioProcessor*> (this))
            processor->getStateInformation (block);
    }
};
} // namespace clapadapter
