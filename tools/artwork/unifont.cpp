/*
 * Parses glyph lines into sixteen 16-bit rows per character and cuts a glyph down to eight columns
 * on request. load fills both maps under the same key, so cell needs to test only one of them for
 * a missing character.
 */
#include "unifont.h"

#include <fstream>
#include <stdexcept>

namespace artwork
{
Unifont Unifont::load (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        throw std::runtime_error ("Unifont file missing: " + path + " (Debian package unifont)");

    Unifont font;
    std::string line;
    while (std::getline (in, line))
    {
        const auto colon = line.find (':');
        // A line without a colon counts as 0 digits and fails the test below.
        const auto digits = colon == std::string::npos ? 0 : line.size() - colon - 1;
        if (digits != 32 && digits != 64)
            throw std::runtime_error ("malformed Unifont line: " + line);

        const auto code = static_cast<char32_t> (std::stoul (line.substr (0, colon), nullptr, 16));
        const size_t perRow = digits / 16; // hex digits a row: 2 (narrow) or 4 (wide)
        std::array<std::uint16_t, 16> glyph {};
        for (size_t r = 0; r < 16; ++r)
        {
            // Narrow rows move to the high byte, so the leftmost pixel is bit 15 for both widths:
            // "18" becomes 0x1800.
            const auto value = std::stoul (line.substr (colon + 1 + r * perRow, perRow), nullptr, 16);
            glyph[r] = static_cast<std::uint16_t> (perRow == 2 ? value << 8 : value);
        }
        font.rows[code] = glyph;
        font.wide[code] = perRow == 4;
    }
    return font;
}

Cell Unifont::cell (char32_t character) const
{
    const auto found = rows.find (character);
    if (found == rows.end())
        throw std::runtime_error ("Unifont has no glyph for U+" + std::to_string (static_cast<unsigned> (character)));

    Cell out {};
    for (size_t r = 0; r < 16; ++r)
    {
        const unsigned row = found->second[r];
        if (! wide.at (character))
        {
            out[r] = static_cast<std::uint8_t> (row >> 8);
            continue;
        }
        unsigned narrow = 0;
        // Pair 0 is bits 15 and 14, pair 7 bits 1 and 0; a row of 0x4001 narrows to 0x81.
        for (int pair = 0; pair < 8; ++pair)
            if ((row >> (14 - 2 * pair)) & 3u)
                narrow |= 0x80u >> pair;
        out[r] = static_cast<std::uint8_t> (narrow);
    }
    return out;
}
} // namespace artwork
