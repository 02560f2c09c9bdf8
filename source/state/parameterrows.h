#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The twelve preset parameters (ids, names, ranges, defaults and the engine's ramp times), in the row order of
// every program, preset text and host state.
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

enum valuekinds : int
{
    continuous = 0,
    stepped = 1,
    toggle = 2
};

// One preset parameter as the host, the texts and the programs know it. Constant.
struct paramspec
{
    const char* id;
    const char* name;
    float rangemin = 0.0f;
    float rangemax = 1.0f;
    float defaultval = 0.0f;
    int valuekind = continuous;
    float ramptime = 0.0f; // the engine's ramp towards a new value, in seconds; 0 takes a new value at once

    constexpr float normalize (float real) const { return (real - rangemin) / (rangemax - rangemin); }
    constexpr float denormalize (float normalized) const { return rangemin + normalized * (rangemax - rangemin); }
};

// The twelve rows, in preset-row order. Any thread.
inline constexpr std::array<paramspec, presetvaluecount> parameterrows { {
    { "time", "Time (MS)", 0.0f, 1.0f, 0.32f, continuous, 0.001f },
    { "sync", "Time (Eighth note)", 0.0f, 16.0f, 0.0f, stepped, 0.0f },
    { "modamp", "Mod Amount", 0.0f, 1.0f, 0.15f, continuous, 0.001f },
    { "modfreq", "Mod Frequency", 0.0f, 1.0f, 0.5f, continuous, 0.0f },
    { "pingpong", "Ping Pong", -1.0f, 1.0f, 0.0f, continuous, 0.001f },
    { "pingpostfeedback", "Ping Post Feedback", 0.0f, 1.0f, 1.0f, toggle, 0.001f },
    { "feedback", "Feedback", 0.0f, 1.0f, 0.5f, continuous, 0.002f },
    { "reverse", "Reverse", 0.0f, 1.0f, 0.0f, continuous, 0.002f },
    { "chew", "Chew", 0.0f, 1.0f, 0.0f, continuous, 0.001f },
    { "pitch", "Pitch", -24.0f, 24.0f, 0.0f, continuous, 0.0f },
    { "lowpass", "Lowpass", 0.0f, 1.0f, 0.3f, continuous, 0.001f },
    { "wet", "Dry/Wet", 0.0f, 1.0f, 0.4f, continuous, 0.002f },
} };

// The row with this id, or -1. Any thread.
int findrow (const juce::String& id);

// The rows' defaults, the values every program starts with.
constexpr std::array<float, presetvaluecount> parameterdefaults()
{
    std::array<float, presetvaluecount> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterrows[i].defaultval;
    return values;
}

// One program: a name and the twelve preset values in real units.
struct pluginpreset
{
    juce::String name;
    std::array<float, presetvaluecount> values = parameterdefaults();
};
