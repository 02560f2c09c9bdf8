#pragma once

#include "engine/delayengine.h"

// The engine's reference paths, which tests and benchmarks compare the fast ones against: the output stage sample
// by sample instead of in passes, and every stage in a loop of its own instead of riding along in its neighbours'.
// Both give the same output bit for bit; nothing in the plug-in takes them. Before `prepare`, or between blocks.
struct enginereference
{
    static void samplebysample (delayengine& engine) noexcept { engine.output.passes = false; }
    static void separateloops (delayengine& engine) noexcept { engine.sharedloops = false; }
};
