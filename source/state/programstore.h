#pragma once

#include "processor/pluginparams.h"

#include <atomic>

// Program values are written by the parameter handler, which host automation runs on the audio thread, and read
// by the message thread when it saves the state or copies a preset. Every access goes through these two calls,
// so each value is read and written whole. Threads: any, both.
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
} // namespace programstore
