#pragma once

#include "model/parameterswitches.h"

#include <array>
#include <atomic>
#include <cstdint>

// Parameter changes arrive on whatever thread made them (the audio thread for host automation, the message thread
// for the editor, program switches and state loads), but the ramps, live values and engine switches belong to the
// audio thread. The change handler leaves the newest value here and raises a flag; the audio thread collects
// everything at the start of its next block, so no change ever lands in the middle of one and nothing is locked.
class parameterhandover
{
public:
    // Bits 0..11: a row has a new target. Bits 16..27: the row's ramp jumps to it instead of gliding. Requests
    // below take the bits between and above.
    static constexpr int snapshift = 16;

    enum request : std::uint32_t
    {
        hold = 1u << presetvaluecount,    // give the hold ramp its new target
        holdsnap = hold << 1,             // set the hold ramp to its target at once
        oversampling = holdsnap << 1,     // apply the oversampling switch
        reversesync = oversampling << 1,  // line up the per-channel reverse cycles
        // Every ramp and glide lands on its value at once (a state load); above the rows' snap bits.
        landing = 1u << (snapshift + presetvaluecount)
    };
    static_assert (reversesync < (1u << snapshift));

    void posttarget (int row, float value) noexcept
    {
        targets[(size_t) row].store (value, std::memory_order_relaxed);
        pending.fetch_or (1u << row, std::memory_order_release);
    }

    // A new value that the row's ramp and live value take at once.
    void postsnap (int row, float value) noexcept
    {
        targets[(size_t) row].store (value, std::memory_order_relaxed);
        pending.fetch_or ((1u << row) | (1u << (row + snapshift)), std::memory_order_release);
    }

    void post (request r) noexcept { pending.fetch_or (r, std::memory_order_release); }

    // The row's target stands but what the engine makes of it changed (its modulation): taken again next block.
    void retake (int row) noexcept { pending.fetch_or (1u << row, std::memory_order_release); }

    // The row's target before anything was posted (construction); raises no flag.
    void seed (int row, float value) noexcept { targets[(size_t) row].store (value, std::memory_order_relaxed); }

    // Takes every pending flag at once. A value posted after this call raises its flag again and is collected by
    // the next call, so nothing is lost; at worst the same value is applied twice, which changes nothing.
    std::uint32_t take() noexcept { return pending.exchange (0, std::memory_order_acquire); }

    float target (int row) const noexcept { return targets[(size_t) row].load (std::memory_order_relaxed); }

    static bool has (std::uint32_t flags, std::uint32_t bit) noexcept { return (flags & bit) != 0; }

private:
    std::array<std::atomic<float>, presetvaluecount> targets {};
    std::atomic<std::uint32_t> pending { 0 };
};
