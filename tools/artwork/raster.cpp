#include "raster.h"

#include <algorithm>
#include <stdexcept>

namespace artwork
{
Plane coverage (const juce::Path& path, int width, int height)
{
    // Drawn four times larger and averaged down: JUCE flattens curves to within 0.6 device pixels, which shows on
    // large arcs at one pixel per design pixel. A software image whatever the platform, so the result is the same
    // everywhere.
    constexpr int scale = 4;
    juce::Image image (juce::Image::SingleChannel, width * scale, height * scale, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (path, juce::AffineTransform::scale (static_cast<float> (scale)));
    }

    Plane plane (width, height);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int sum = 0;
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale; ++sx)
                    sum += *data.getPixelPointer (x * scale + sx, y * scale + sy);
            plane.at (x, y) = static_cast<std::uint8_t> ((sum + scale * scale / 2) / (scale * scale));
        }
    return plane;
}

namespace
{
template <typename Combine>
Plane combine (const Plane& a, const Plane& b, Combine f)
{
    if (a.width != b.width || a.height != b.height)
        throw std::logic_error ("planes of different sizes");
    Plane out (a.width, a.height);
    for (size_t i = 0; i < a.values.size(); ++i)
        out.values[i] = static_cast<std::uint8_t> (f (a.values[i], b.values[i]));
    return out;
}
} // namespace

Plane unite (const Plane& a, const Plane& b)
{
    return combine (a, b, [] (int p, int q) { return std::max (p, q); });
}

Plane subtract (const Plane& a, const Plane& b)
{
    return combine (a, b, [] (int p, int q) { return (p * (255 - q) + 127) / 255; });
}

Plane intersect (const Plane& a, const Plane& b)
{
    return combine (a, b, [] (int p, int q) { return (p * q + 127) / 255; });
}
} // namespace artwork
