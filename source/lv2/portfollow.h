#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

// One parameter's control port as the plug-in follows it. A host's change of the port is taken once, when it
// arrives; the plug-in's own changes (its editor, a sound, a loaded state) leave the port alone until the editor
// writes them to the host, which then hands them back a block or more later, each step of a drag in turn. Those
// returns are not changes: taken, a late step would pull the knob back under the musician's hand. So for a short
// while after each write the port is followed without being taken; once that while is over, a port that does not
// hold what the editor last wrote has been moved by the host meanwhile, and that move is taken then.
class portfollow
{
public:
    // The value the port starts from (the plug-in's default, as its description gives it).
    void startfrom (float value) { seen = value; }

    // The editor wrote `value` to the host's port (its own thread).
    void wrote (float value)
    {
        lastwritten.store (value, std::memory_order_relaxed);
        writes.fetch_add (1, std::memory_order_release);
    }

    // The port holds `value` as a block starts at sample `now`; writes of the editor are returns for `quiet`
    // samples after the block that first sees them. Whether the plug-in takes the value (audio thread).
    bool take (float value, int64_t now, int64_t quiet)
    {
        const auto serial = writes.load (std::memory_order_acquire);
        if (serial != writesseen)
        {
            writesseen = serial;
            quietuntil = now + quiet;
            returning = true;
        }
        if (std::isnan (value) || now < quietuntil)
            return false;
        // Once the editor has written, the port should hold what it wrote; anything else is the host's.
        if (returning)
        {
            returning = false;
            seen = lastwritten.load (std::memory_order_relaxed);
        }
        if (value == seen)
            return false;
        seen = value;
        return true;
    }

private:
    std::atomic<uint32_t> writes { 0 };
    std::atomic<float> lastwritten { 0.0f };
    float seen = 0.0f;
    uint32_t writesseen = 0;
    int64_t quietuntil = 0;
    bool returning = false;
};
