#pragma once

#include "raster.h"
#include "unifont.h"

namespace artwork
{
// Copies an 8 x 16 cell onto a bilevel plane with its top-left pixel at (x, y); pixels outside the plane are dropped.
void stamp (Plane& plane, const Cell& cell, int x, int y);

// numbers.png: 128 x 32. Top row: digits, minus and point from Unifont in cells 0-11, the eighth-note sign across
// cells 12-13 and the x across 13-14 (the "note x" of a synced time), cell 15 empty. Bottom row: "BPM too slow!".
Plane glyphStrip (const Unifont& font);

// atlas.png: 128 x 256, the 256 characters of code page 437 in a 16 x 16 grid of 8 x 16 cells.
Plane fontAtlas (const Unifont& font);
} // namespace artwork
