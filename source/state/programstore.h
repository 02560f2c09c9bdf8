#pragma once

#include "state/parameterrows.h"

#include <atomic>

// Program values are written by the parameter handler, which host automation runs on the audio thread, and read
// by the message thread when it saves the state or copies a preset. Every access goes through these two calls,
// so each value is read and written whole. Threads: any, except where a call says.
namespace programstore
{
inline float get (const pluginpreset& program, int i) noexcept
{
    return std::atomic_ref<float> (const_cast<float&> (program.values[(size_t) i])).load (std::memory_order_relaxed);
}

inline void set (pluginpreset& program, int i, float v) noexcept
{
    std::atomic_ref<float> (program.values[(size_t) i]).store (v, std::memory_order_relaxed);
}

// A program's values as they stand.
inline std::array<float, presetvaluecount> valuesof (const pluginpreset& program) noexcept
{
    std::array<float, presetvaluecount> values {};
    for (int i = 0; i < presetvaluecount; ++i)
        values[(size_t) i] = get (program, i);
    return values;
}

// A program's name and values as they stand. The name is the message thread's, so this is too.
inline pluginpreset copyof (const pluginpreset& program)
{
    pluginpreset copy;
    copy.name = program.name;
    copy.values = valuesof (program);
    return copy;
}
} // namespace programstore
