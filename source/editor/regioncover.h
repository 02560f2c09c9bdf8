#pragma once

#include "editor/regions.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace regions
{
// The parts of a region pass's reach (its box and the two or three pixels around it that its pass has always drawn;
// design pixels, inclusive, y from the top) that the pass can change, read from the background map the pass samples:
// squares of `cell` pixels holding a texel that a filtered read for the region's key can pick up, joined into
// rectangles. The rest the pass leaves as it is, so drawing only there gives the same picture for less.
std::vector<box> cover (const juce::Image& map, int key, int cell = 16);
} // namespace regions
