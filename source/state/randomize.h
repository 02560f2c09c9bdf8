#pragma once

#include "state/parameterrows.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// A new random setting that stays musical, as normalised values by row; rows left empty stay as they are (dry/wet
// always, the ping-pong rows often). The same generator in the same state gives the same setting. Any thread.
using randomsetting = std::array<std::optional<float>, presetvaluecount>;
randomsetting randomize (juce::Random& random);
