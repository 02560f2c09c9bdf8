#pragma once

#include "raster.h"

#include <string>

namespace artwork
{
// A picture as the PNG stores it: straight (never premultiplied) 8-bit samples, pixel after pixel.
struct Picture
{
    enum class Format
    {
        bilevel, // one channel holding only 0 and 255, stored one bit a pixel
        rgb,
        rgba
    };

    Format format = Format::rgba;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;

    static Picture fromBilevel (const Plane& plane);
    // Interleaves the planes (three or four of the same size).
    static Picture fromPlanes (const std::vector<const Plane*>& planes);
};

// Writes with fixed encoder settings and no time or text chunks, so the same picture always gives the same bytes.
// Throws std::runtime_error when the file cannot be written.
void writePng (const std::string& path, const Picture& picture);
} // namespace artwork
