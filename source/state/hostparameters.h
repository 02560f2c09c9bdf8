#pragma once

#include "state/parameterrows.h"

#include <array>

// The parameters as a host numbers them: the twelve preset rows first, then the three switches. Any thread.
namespace hostparameters
{
inline constexpr int hold = presetvaluecount;
inline constexpr int randomize = presetvaluecount + 1;
inline constexpr int oversampling = presetvaluecount + 2;
inline constexpr int count = presetvaluecount + 3;

// A parameter's id, the name a host shows and its default in real units.
struct entry
{
    const char* id;
    const char* name;
    float defaultvalue;
};

constexpr std::array<entry, count> inhostorder()
{
    std::array<entry, count> all {};
    for (size_t i = 0; i < parameterrows.size(); ++i)
        all[i] = { parameterrows[i].id, parameterrows[i].name, parameterrows[i].defaultval };
    all[hold] = { "hold", "Hold", 0.0f };
    all[randomize] = { "randomize", "Randomize", 0.0f };
    all[oversampling] = { "oversampling", "Over-Sampling", 1.0f };
    return all;
}

// Every parameter in host order, without building a processor: what a format's description of the plug-in lists.
inline constexpr std::array<entry, count> list = inhostorder();

// The host index of the parameter with this id, or -1: where an id from outside becomes an index, once.
inline int indexof (const juce::String& id)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (id == list[i].id)
            return (int) i;
    return -1;
}
} // namespace hostparameters
