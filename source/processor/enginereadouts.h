#pragma once

#include "engine/delayengine.h"

#include <atomic>

// What the engine's blocks leave for the editor and the host, published by the audio thread after each block and
// read by any other.
struct enginereadouts
{
    // The dry level summed since the editor last took it: sum and count as one value, so that a reader never sees
    // one of a block and the other of the next, and a block never adds back what the editor has just taken.
    std::atomic<delayengine::levelmeter> level {};
    static_assert (std::atomic<delayengine::levelmeter>::is_always_lock_free);
    std::atomic<float> modoffset { 0.0f };
    std::atomic<float> hostbpm { 120.0f };
    std::atomic<float> moddepth { 0.0f };
    // The longest time a delay is still gliding down from (normalised, rounded up to 1/4096), 0 once every glide
    // is on its target: the repeats it holds still come that late, whatever the knob says now.
    std::atomic<float> glidedtime { 0.0f };

    // Takes the level summed so far and starts the sum again. Any thread but the audio thread.
    delayengine::levelmeter takelevel() noexcept { return level.exchange ({}); }

    // A block's read-outs, `before` being the level the block went on from. Audio.
    void publish (const delayengine::readouts& out, delayengine::levelmeter before) noexcept
    {
        // Only the editor changes the level between blocks, emptying it: then this block's own part starts it again.
        if (auto expected = before; ! level.compare_exchange_strong (expected, out.level))
            level.store ({ out.level.sum - before.sum, out.level.count - before.count });
        modoffset.exchange (out.modoffset);
        moddepth.exchange (out.moddepth);
        if (out.glidedtime != glidedtime.load (std::memory_order_relaxed))
            glidedtime.store (out.glidedtime, std::memory_order_relaxed);
    }
};
