#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The twelve preset parameters, in the row order of every program, preset text and host state.
inline constexpr int presetvaluecount = 12;

namespace row
{
enum : int
{
    time = 0,
    sync,
    modamp,
    modfreq,
    pingpong,
    pingpostfeedback,
    feedback,
    reverse,
    chew,
    pitch,
    lowpass,
    wet
};
} // namespace row

// One program: a name and the twelve preset values in real units.
struct pluginpreset
{
    juce::String name;
    std::array<float, presetvaluecount> values { 0.32f, 0.0f, 0.15f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.3f, 0.4f };
};

enum valuekinds : int
{
    continuous = 0,
    stepped = 1,
    toggle = 2
};

// One preset parameter: what it is, and the engine's linear ramp towards its newest value.
struct paramspec
{
    juce::String name;
    juce::String id;
    float rangemin = 0.0f;
    float rangemax = 1.0f;
    float defaultval = 0.0f;
    int valuekind = continuous;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother;
    float ramptime = 0.0f;

    float normalize (float real) const { return (real - rangemin) / (rangemax - rangemin); }
    float denormalize (float normalized) const { return rangemin + normalized * (rangemax - rangemin); }
};

// The description and smoothing state of the preset parameters, plus the two switches the engine follows.
// The ramps and `holdvalue` belong to the audio thread. `oversamplingon` and `holdtarget` are set by the
// parameter handler on whatever thread changed the parameter, so they are atomic.
struct pluginparams
{
    std::array<paramspec, presetvaluecount> specs;
    std::atomic<bool> oversamplingon { true };
    float holdvalue = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> holdsmooth;
    // The newest hold state asked for (0 or 1); the hold ramp takes it as its target between blocks.
    std::atomic<float> holdtarget { 0.0f };

    pluginparams();
    pluginparams (const pluginparams& other);
    pluginparams& operator= (const pluginparams& other);

    // The row with this id, or -1.
    int find (const juce::String& id) const;

    // The rows' descriptions and the two switches, for another thread (the editor): a copy that reads nothing of
    // the audio thread's ramps, which may be moving meanwhile.
    pluginparams description() const;
};
