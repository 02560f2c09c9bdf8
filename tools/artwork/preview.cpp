/*
 * Composes two panels, one per art variant, in three colour planes and writes them as an RGB
 * picture. Each panel gets its blended art first, then the dotted region boxes, then the knob
 * circles, so later layers cover earlier ones. Drawing goes through one clipped plot function, and
 * map coordinates become picture coordinates by the zoom, the margin and the panel's left edge.
 */
#include "preview.h"

#include "editor/knobtable.h"
#include "pngwriter.h"

#include <cmath>

namespace artwork
{
void writePreview (const Map& map, const std::string& path)
{
    constexpr int zoom = 2, margin = 8;
    const int panelWidth = mapWidth * zoom;
    // Across there is a margin left, between and right of the panels; down there is one above and
    // one below.
    const int width = 2 * panelWidth + 3 * margin, height = mapHeight * zoom + 2 * margin;
    Plane r (width, height), g (width, height), b (width, height);
    // Plane::at does not check its range, so boxes and circles that overrun the picture are cut
    // off here.
    const auto plot = [&] (int x, int y, int red, int green, int blue) {
        if (x >= 0 && x < width && y >= 0 && y < height)
        {
            r.at (x, y) = static_cast<std::uint8_t> (red);
            g.at (x, y) = static_cast<std::uint8_t> (green);
            b.at (x, y) = static_cast<std::uint8_t> (blue);
        }
    };

    for (int panel = 0; panel < 2; ++panel)
    {
        const Plane& art = panel == 0 ? map.green : map.blue;
        const int left = margin + panel * (panelWidth + margin);
        for (int y = 0; y < mapHeight * zoom; ++y)
            for (int x = 0; x < panelWidth; ++x)
            {
                // The integer division repeats each map pixel as a 2 x 2 block.
                const int mx = x / zoom, my = y / zoom;
                // A muted two-colour wash for the moving picture behind the map.
                const float u = static_cast<float> (mx) / mapWidth, v = static_cast<float> (my) / mapHeight;
                float back[3] = { 90.0f + 60.0f * u, 70.0f + 50.0f * v, 110.0f - 40.0f * u };
                const float a = map.alpha.at (mx, my) / 255.0f;
                const float grey = art.at (mx, my);
                // Alpha 0 leaves the wash and 255 shows the art alone; with alpha 128, a wash of
                // 100 under art of 255 gives 178.
                const auto mix = [&] (float c) { return static_cast<int> (std::lround (c * (1.0f - a) + grey * a)); };
                plot (left + x, margin + y, mix (back[0]), mix (back[1]), mix (back[2]));
            }

        // x1 and y1 belong to the box, and the + 1 reaches the second half of their doubled pixel:
        // x0 = 3 and x1 = 5 span columns 6 to 11, dotted at 6, 8 and 10.
        for (const auto& rule : regionRules)
            for (int x = rule.box.x0 * zoom; x <= rule.box.x1 * zoom + 1; x += 2)
                for (int y : { rule.box.y0 * zoom, rule.box.y1 * zoom + 1 })
                    plot (left + x, margin + y, 150, 150, 150);
        for (const auto& rule : regionRules)
            for (int y = rule.box.y0 * zoom; y <= rule.box.y1 * zoom + 1; y += 2)
                for (int x : { rule.box.x0 * zoom, rule.box.x1 * zoom + 1 })
                    plot (left + x, margin + y, 150, 150, 150);

        // Indexed by knob, so the table needs at least as many rows as knobtable::places has
        // entries.
        const int colours[][3] = { { 255, 80, 80 }, { 80, 230, 80 }, { 90, 140, 255 }, { 255, 230, 60 },
                                   { 255, 90, 255 }, { 60, 230, 230 }, { 255, 160, 60 }, { 170, 110, 255 },
                                   { 120, 190, 255 }, { 255, 255, 255 }, { 180, 255, 90 } };
        for (size_t k = 0; k < knobtable::places.size(); ++k)
        {
            const auto c = knobtable::centre (knobtable::places[k]);
            // Steps lie 2 * pi * r * zoom / 4000 pixels apart, which stays under one pixel up to a
            // radius of about 318 map pixels.
            for (int step = 0; step < 4000; ++step)
            {
                const float angle = static_cast<float> (step) * juce::MathConstants<float>::twoPi / 4000.0f;
                plot (left + static_cast<int> (std::floor ((c.cx + c.r * std::cos (angle)) * zoom)),
                      margin + static_cast<int> (std::floor ((c.cy + c.r * std::sin (angle)) * zoom)), colours[k][0],
                      colours[k][1], colours[k][2]);
            }
        }
    }
    writePng (path, Picture::fromPlanes ({ &r, &g, &b }));
}
} // namespace artwork
