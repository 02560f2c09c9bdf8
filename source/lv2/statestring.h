#pragma once

#include <cstddef>

// The text JUCE's LV2 wrapper saves a state as, and decodes without a check: "<byte count>.<digits>", the count in
// decimal, then six bits a digit from its own 64-letter alphabet. Pure; any thread.
namespace statestring
{
// A state is a few kilobytes: a count past this is damage, whatever the digits.
inline constexpr size_t largest = 1 << 20;

// Whether `text` (`size` bytes, up to its first zero byte) is such a text whose digits hold exactly the bytes its
// count says, and no more than `largest`.
bool valid (const char* text, size_t size);
} // namespace statestring
