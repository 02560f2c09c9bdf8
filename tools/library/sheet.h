#pragma once

#include "lettering.h"

#include <juce_graphics/juce_graphics.h>

// The library on one sheet, for a musician choosing a sound to try: under each category's heading a tile per
// sound, the spectrogram of what it does to one plucked string over six seconds (darker to brighter, low notes at
// the foot), with the level of its left (red) and right (green) side drawn over it.
namespace sheet
{
juce::Image draw (const artwork::Typefaces& faces);

// The same of a two-second chord (see soundmeasure::chord), for a closer look at how each sound carries one.
juce::Image drawchord (const artwork::Typefaces& faces);

// How far two sheets differ: the share of pixels whose colour differs by more than a rounding's worth (1 for
// sheets of different sizes).
double difference (const juce::Image& a, const juce::Image& b);
} // namespace sheet
