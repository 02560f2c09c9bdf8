#pragma once

#include "engine/ramps.h"
#include "state/parameterrows.h"

#include <atomic>

// The two switches the engine follows, set by the parameter handler on whatever thread changed the parameter.
// Any thread.
struct parameterswitches
{
    std::atomic<bool> oversamplingon { true };
    // The newest hold state asked for (0 or 1); the hold ramp takes it as its target between blocks.
    std::atomic<float> holdtarget { 0.0f };
};
