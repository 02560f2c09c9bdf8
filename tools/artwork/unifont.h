#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace artwork
{
// An 8 x 16 bitmap glyph: one byte a row from the top, the leftmost pixel in the most significant bit.
using Cell = std::array<std::uint8_t, 16>;

// GNU Unifont's glyphs from its .hex file (lines "CODE:HEX", 32 hex digits for 8-pixel-wide glyphs and 64 for
// 16-pixel-wide ones).
class Unifont
{
public:
    // Throws std::runtime_error when the file is missing or holds a malformed line.
    static Unifont load (const std::string& path);

    // The glyph narrowed to an 8 x 16 cell: a 16-pixel-wide glyph keeps each pair of columns OR-ed together.
    // Throws std::runtime_error for a character the font lacks.
    Cell cell (char32_t character) const;

private:
    std::map<char32_t, std::array<std::uint16_t, 16>> rows; // left-aligned in 16 bits
    std::map<char32_t, bool> wide;
};
} // namespace artwork
