#pragma once

#include <array>

namespace artwork
{
// The characters of the IBM PC's code page 437 in Unicode, with the graphic symbols in the place of the control
// codes 1-31 and 127; code 0 is a blank (U+0000).
extern const std::array<char32_t, 256> cp437;
} // namespace artwork
