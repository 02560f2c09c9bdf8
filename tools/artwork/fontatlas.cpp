/*
 * Lays code page 437 out sixteen characters to a row, so code 65 lands at (8, 64).
 */
#include "bitmapsheets.h"
#include "cp437.h"

namespace artwork
{
Plane fontAtlas (const Unifont& font)
{
    Plane atlas (128, 256);
    for (int c = 1; c < 256; ++c) // code 0 stays blank
        stamp (atlas, font.cell (cp437[static_cast<size_t> (c)]), 8 * (c % 16), 16 * (c / 16));
    return atlas;
}
} // namespace artwork
