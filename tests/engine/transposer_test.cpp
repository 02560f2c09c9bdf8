// The band-limited reading that moves the pitch: the right frequency, no folding, the same whatever the chunking.
#include "engine/transposer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double twopi = 6.283185307179586;

// Feeds `input` (mono) in pieces of `piece` frames and pulls `pull` output frames at a time at `ratio`, as the
// pitch stage does, until `frames` output frames are out.
std::vector<float> read (const std::vector<float>& input, double ratio, int frames, int piece, int pull,
                         bool halfband = false)
{
    transposer t;
    t.prepare (1, pull, halfband);
    t.setratio (ratio);
    std::vector<float> out ((size_t) frames, 0.0f);
    size_t fed = 0;
    int made = 0;
    while (made < frames)
    {
        const int n = std::min (pull, frames - made);
        for (int want = t.wanting (n); want > 0 && fed < input.size();)
        {
            const int k = std::min ({ want, piece, t.room(), (int) (input.size() - fed) });
            std::copy (input.begin() + (long) fed, input.begin() + (long) fed + k, t.tail());
            t.added (k);
            fed += (size_t) k;
            want -= k;
        }
        const int got = t.pull (out.data() + made, n);
        if (got == 0)
            break;
        made += got;
    }
    out.resize ((size_t) made);
    return out;
}

std::vector<float> sine (double cycles, int frames)
{
    std::vector<float> x ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = (float) std::sin (twopi * cycles * i);
    return x;
}
} // namespace

TEST (transposer, reads_a_tone_at_its_new_pitch_and_folds_nothing_back)
{
    // Output frame k is the input at k x ratio, to within the kernel's ripple, wherever that falls between samples:
    // over the band for a full-band stream, over its lower half for a half-band one.
    for (const bool halfband : { false, true })
        for (const double ratio : { 0.25, 0.5, 0.8409, 1.0, 1.0595, 1.5, 2.0, 4.0 })
        {
            const double cycles = (halfband ? 0.2 : 0.3) / std::max (1.0, ratio);
            const int frames = 4000;
            const auto out = read (sine (cycles, (int) (frames * ratio) + 200), ratio, frames, 333, 256, halfband);
            ASSERT_EQ ((int) out.size(), frames) << ratio;
            double error = 0.0;
            for (int k = 100; k < frames; ++k)
                error = std::max (error, std::abs ((double) out[(size_t) k] - std::sin (twopi * cycles * k * ratio)));
            EXPECT_LT (error, 2e-3) << "ratio " << ratio << (halfband ? ", half band" : "");
        }

    // A tone the reading would move above the top of the band (0.3 cycles a frame at twice the speed) is gone; in
    // a half-band stream, one that would fold back into its lower half (0.45 cycles at twice the speed).
    for (const auto& [halfband, cycles] : { std::pair { false, 0.3 }, std::pair { true, 0.45 } })
        for (const double ratio : { 2.0, 4.0 })
        {
            const auto out = read (sine (cycles, 20000), ratio, 4000, 512, 512, halfband);
            double energy = 0.0;
            for (size_t k = 200; k < out.size(); ++k)
                energy += (double) out[k] * out[k];
            EXPECT_LT (std::sqrt (energy / (double) (out.size() - 200)), 1e-3) << "ratio " << ratio;
        }
}

TEST (transposer, any_chunking_gives_the_same_frames_and_silence_stays_silent)
{
    const auto input = sine (0.013, 30000);
    for (const double ratio : { 0.37, 1.0, 3.3 })
    {
        const auto whole = read (input, ratio, 5000, 30000, 512);
        for (const auto& [piece, pull] : { std::pair { 1, 1 }, std::pair { 7, 64 }, std::pair { 509, 13 } })
            EXPECT_EQ (read (input, ratio, 5000, piece, pull), whole) << ratio << " " << piece << " " << pull;
    }
    const auto still = read (std::vector<float> (8000, 0.5f), 1.7, 2000, 100, 100);
    for (size_t k = 100; k < still.size(); ++k)
        ASSERT_NEAR (still[k], 0.5f, 1e-6f) << "a constant passes at unity, at " << k;
}
