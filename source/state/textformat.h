#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Number texts that do not depend on the host's locale: a host that sets a decimal comma must not change what
// the parameters show or what a preset text contains. Threads: every function here is pure (any thread).
namespace textformat
{
// Fixed-point with exactly `decimals` digits after the point (0.150, -0.500).
juce::String fixed (double value, int decimals);

// General format with up to six significant digits, as a C stream writes a number by default (0.32, 1, 1e-05).
juce::String general (double value);

// A stored number: the general format with six significant digits where that reads back to the same float (so
// 0.32, 1 and 1e-05 are written as ever), and with the fewest more that do otherwise (0.1092114, not 0.109211).
juce::String exact (float value);

// The same number as a float literal of the data files hosts read (Turtle): always with a decimal point or an
// exponent, since a bare 0 or 16 reads as an integer there.
juce::String decimal (float value);

// Nearest integer, halves away from zero, written as digits; saturates instead of overflowing.
juce::String roundedinteger (double value);

// The number at the start of a text (leading spaces, sign, digits, point, exponent), 0 when there is none.
// "inf" reads as infinity, which every caller limits to its range; "nan" reads as 0.
double leadingnumber (const juce::String& text);

// Whether a text starts with a number as `leadingnumber` reads one (digits, or "inf"), rather than reading as 0 for
// want of one; "nan" is no number.
bool startswithnumber (const juce::String& text);

// The leading integer as the C atoi reads it, but saturating at the int range instead of overflowing.
int leadinginteger (const juce::String& text);

// The standard conversions of the preset text and the host state, read in the C locale whatever the host set:
// leading white space is skipped and the number ends where the digits end. They throw std::invalid_argument
// when the text does not start with a number and std::out_of_range when the number does not fit; `readfloat`
// also refuses infinities and NaN, which no program value may hold.
int readint (const std::string& text);
float readfloat (const std::string& text);

// The bytes as well-formed UTF-8: every byte sequence that is not (overlong, a surrogate, beyond U+10FFFF, cut
// short) becomes '?'. Bytes from outside must pass through this before they become a juce::String, which reads
// past the end of malformed UTF-8.
std::string validutf8 (const char* data, size_t size);

// Limits x to lo..hi; a NaN (no real result of a formula) gives `fallback`.
double limit (double x, double lo, double hi, double fallback);
} // namespace textformat
