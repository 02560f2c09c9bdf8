#pragma once

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

// The interface scales offered and the one chosen. The GL thread builds a new list when the display's density
// changes while the message thread reads it (window size, scale menu, pointer positions), so the list is only ever
// replaced whole, under a lock, and never left empty.
class wavekiln_scales
{
public:
    // The largest scale a list offers (where one physical pixel is one logical pixel).
    static constexpr double largest = 10.0;

    struct offer
    {
        std::vector<float> scales;
        size_t chosen = 0;
    };

    // The scales at which one design pixel covers a whole or quarter number of physical pixels (1, 1.25 ... 2, then
    // coarser steps up to 10 at the step 0.25) and a window of the design's size still fits the display's user area,
    // as logical pixels per design pixel; and the entry nearest the stored scale (ties go to the larger one).
    static offer candidates (double renderscale, double userwidth, double userheight, double designwidth,
                             double designheight, double stored, double step)
    {
        offer o;
        double best = 100.0;
        double s = 1.0;
        for (int j = 0; j <= 16; ++j)
        {
            const double candidate = s / renderscale;
            if (! (userwidth > candidate * designwidth && userheight > candidate * designheight))
                break;
            o.scales.push_back ((float) candidate);
            if (std::abs (stored - candidate) <= best)
            {
                best = std::abs (stored - candidate);
                o.chosen = (size_t) j;
            }
            s += j <= 3 ? step : (j <= 7 ? 2.0 * step : 3.0 * step);
        }
        return o;
    }

    // Whether a scale could stand in a list at all: a finite number above 0 and no larger than the largest entry.
    static bool offerable (double scale) { return std::isfinite (scale) && scale > 0.0 && scale <= largest; }

    // The current scale, logical pixels per design pixel.
    float current() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return scales[index];
    }

    size_t selected() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return index;
    }

    std::vector<float> all() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return scales;
    }

    // Chooses entry k; an index past the end changes nothing.
    bool choose (size_t k)
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (k >= scales.size())
            return false;
        index = k;
        return true;
    }

    // Replaces the list; an empty one keeps `fallback` as its only entry.
    void replace (std::vector<float> fresh, size_t chosen, float fallback)
    {
        if (fresh.empty())
        {
            fresh.push_back (fallback);
            chosen = 0;
        }
        const std::lock_guard<std::mutex> guard (lock);
        scales.swap (fresh);
        index = std::min (chosen, scales.size() - 1);
    }

private:
    mutable std::mutex lock;
    std::vector<float> scales { 1.0f };
    size_t index = 0;
};
