#pragma once

#include "lettering.h"
#include "raster.h"

#include <string>
#include <vector>

namespace artwork
{
inline constexpr int bannerWidth = 494;
inline constexpr int bannerHeight = 21;

// White italic text on black that repeats every `period` columns without a seam: the phrases with a centred dot
// between each and the next (and between the last and the first, across the wrap), spaced to fill the period
// exactly. Columns from `period` to the strip's width stay black. Throws std::runtime_error when the phrases do
// not fit.
Plane noticeStrip (const Typefaces& typefaces, const std::vector<juce::String>& phrases, int period);
} // namespace artwork
