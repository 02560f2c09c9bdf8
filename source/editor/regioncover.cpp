#include "editor/regioncover.h"

#include <algorithm>

namespace regions
{
std::vector<box> cover (const juce::Image& map, int key, int cell)
{
    const box whole = reach (key);
    if (! map.isValid() || whole.right < whole.left || cell < 1)
        return { whole };
    // The box's pass has always drawn two pixels beyond its box on each side (three past the right and the bottom),
    // and what the filtered reads find there is part of its picture.
    box outer = whole;
    outer.left -= 2;
    outer.top -= 2;
    outer.right += 3;
    outer.bottom += 3;

    // The region program draws where the filtered colour's red over its alpha lies in [r - .031, r + .033]. A
    // filtered read mixes up to four neighbouring texels, weighted by their alpha, so its ratio lies between the
    // smallest and the largest ratio among them: a texel counts wherever a block of four holding it spans a value in
    // that window (with a little room for rounding).
    const juce::Image::BitmapData pixels (map, juce::Image::BitmapData::readOnly);
    const int w = map.getWidth(), h = map.getHeight();
    const auto ratio = [&] (int x, int y, float& v) {
        const auto c = pixels.getPixelColour (std::clamp (x, 0, w - 1), std::clamp (y, 0, h - 1));
        if (c.getAlpha() == 0)
            return false;
        v = c.getFloatRed(); // un-premultiplied: the red the program divides out
        return true;
    };
    // The program's key for the region: its sixteenths as a fraction.
    const float r = (float) key / 16.0f;
    const float low = r - 0.031f - 0.002f, high = r + 0.033f + 0.002f;

    const int columns = (outer.right - outer.left) / cell + 1, rows = (outer.bottom - outer.top) / cell + 1;
    std::vector<char> marked ((size_t) (columns * rows), 0);
    for (int y = outer.top - 1; y <= outer.bottom; ++y)
        for (int x = outer.left - 1; x <= outer.right; ++x)
        {
            float lo = 2.0f, hi = -1.0f;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (float v = 0.0f; ratio (x + dx, y + dy, v))
                    {
                        lo = std::min (lo, v);
                        hi = std::max (hi, v);
                    }
            if (hi < low || lo > high)
                continue;
            // The block and a texel around it, for reads that fall between texels.
            for (int ty = y - 1; ty <= y + 2; ++ty)
                for (int tx = x - 1; tx <= x + 2; ++tx)
                {
                    if (tx < outer.left || tx > outer.right || ty < outer.top || ty > outer.bottom)
                        continue;
                    marked[(size_t) ((ty - outer.top) / cell * columns + (tx - outer.left) / cell)] = 1;
                }
        }

    // Runs along each row of cells, then runs of the same columns in consecutive rows joined.
    std::vector<box> runs;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns;)
        {
            if (marked[(size_t) (row * columns + column)] == 0)
            {
                ++column;
                continue;
            }
            int end = column;
            while (end + 1 < columns && marked[(size_t) (row * columns + end + 1)] != 0)
                ++end;
            box b = outer;
            b.left = outer.left + column * cell;
            b.right = std::min (outer.right, outer.left + (end + 1) * cell - 1);
            b.top = outer.top + row * cell;
            b.bottom = std::min (outer.bottom, outer.top + (row + 1) * cell - 1);
            auto joined = std::find_if (runs.begin(), runs.end(), [&] (const box& o) {
                return o.left == b.left && o.right == b.right && o.bottom + 1 == b.top;
            });
            if (joined != runs.end())
                joined->bottom = b.bottom;
            else
                runs.push_back (b);
            column = end + 1;
        }
    return runs;
}
} // namespace regions
