#include "bitmapsheets.h"

namespace artwork
{
void stamp (Plane& plane, const Cell& cell, int x, int y)
{
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c)
            if ((cell[static_cast<size_t> (r)] >> (7 - c)) & 1)
                if (x + c >= 0 && x + c < plane.width && y + r >= 0 && y + r < plane.height)
                    plane.at (x + c, y + r) = 255;
}

Plane glyphStrip (const Unifont& font)
{
    Plane strip (128, 32);
    const char32_t top[] = { U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U'-', U'.' };
    for (int i = 0; i < 12; ++i)
        stamp (strip, font.cell (top[i]), 8 * i, 0);

    // The note and the x are each drawn half a cell to the right, so that the three cells 12-14 read "note x" with
    // the x clear of the note's head.
    stamp (strip, font.cell (U'\u266A'), 8 * 12 + 4, 0);
    stamp (strip, font.cell (U'x'), 8 * 13 + 4, 0);

    const char32_t warning[] = U"BPM too slow!";
    for (int i = 0; warning[i] != 0; ++i)
        stamp (strip, font.cell (warning[i]), 8 * i, 16);

    // The units of the read-outs a knob shows while it is touched, in the cells left free: the percent sign after
    // the top row's, and "Hz" with the k of kHz after the warning.
    stamp (strip, font.cell (U'%'), 8 * 15, 0);
    const char32_t units[] = U"Hzk";
    for (int i = 0; units[i] != 0; ++i)
        stamp (strip, font.cell (units[i]), 8 * (13 + i), 16);
    return strip;
}
} // namespace artwork
