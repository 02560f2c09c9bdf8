// Repeats keep the set time: pitched or plain, oversampled or not, at every rate, from the shortest delay up; and a
// shifter that leaves bypass starts from nothing.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A 10 ms burst of noise; smoothed where the repeats go up, so that several octaves up it still lies in the band
// (and low enough for the oversampler's filters to delay it alike at every rate), bright where they go down, so
// that several octaves down it still has edges to place it by.
juce::AudioBuffer<float> burst (int samples, double rate, bool smoothed)
{
    juce::AudioBuffer<float> b (2, samples);
    b.clear();
    const int length = (int) (0.01 * rate);
    const double smoothing = smoothed ? std::exp (-2.0 * pi * std::min (1500.0, rate / 32.0) / rate) : 0.0;
    juce::Random random (5);
    double y = 0.0;
    for (int i = 0; i < length; ++i)
    {
        y = smoothing * y + (1.0 - smoothing) * (random.nextFloat() * 2.0f - 1.0f);
        const double window = 0.5 - 0.5 * std::cos (2.0 * pi * i / length);
        b.setSample (0, i, (float) ((smoothed ? 4.0 : 1.0) * window * y));
        b.setSample (1, i, (float) ((smoothed ? 4.0 : 1.0) * window * y));
    }
    return b;
}

// Where each of the first `count` repeats of the burst starts (ms, where a 1 ms envelope first reaches 30 % of its
// peak, from a quarter of a period before the set time to half a period after it) and its peak.
struct repeats
{
    std::vector<double> onsets, peaks;
};

// The burst and `count` repeats of it at a pitch, in blocks of 512.
juce::AudioBuffer<float> render (double rate, bool oversampling, float pitch, double seconds, int count, bool smoothed)
{
    processorfixture f;
    f.plain ((float) std::sqrt ((seconds - 0.02) / 5.98), 0.6f);
    f.set ("oversampling", oversampling ? 1.0f : 0.0f);
    f.set ("pitch", pitch);
    f.prepare (rate, 512, 2);
    return f.render (burst ((int) (seconds * rate * (count + 1)), rate, smoothed), 512);
}

// The first channel's level over the last millisecond, at every sample.
std::vector<double> envelopeof (const juce::AudioBuffer<float>& out, double rate)
{
    const int total = out.getNumSamples();
    const int smooth = std::max (1, (int) (0.001 * rate));
    std::vector<double> envelope ((size_t) total, 0.0);
    double energy = 0.0;
    for (int i = 0; i < total; ++i)
    {
        energy += (double) out.getSample (0, i) * out.getSample (0, i);
        if (i >= smooth)
            energy -= (double) out.getSample (0, i - smooth) * out.getSample (0, i - smooth);
        envelope[(size_t) i] = std::sqrt (std::max (energy, 0.0) / smooth);
    }
    return envelope;
}

repeats measure (double rate, bool oversampling, float pitch, double seconds, int count)
{
    const auto out = render (rate, oversampling, pitch, seconds, count, pitch > 0.0f);
    const double period = seconds * rate;
    const int total = out.getNumSamples();
    const auto envelope = envelopeof (out, rate);
    repeats r;
    for (int k = 1; k <= count; ++k)
    {
        const int from = (int) ((k - 0.25) * period), to = std::min (total, (int) ((k + 0.5) * period));
        const double peak = *std::max_element (envelope.begin() + from, envelope.begin() + to);
        int onset = from;
        while (onset < to && envelope[(size_t) onset] < 0.3 * peak)
            ++onset;
        r.onsets.push_back (1000.0 * onset / rate);
        r.peaks.push_back (peak);
    }
    return r;
}

struct periods
{
    double bias = 0.0, worst = 0.0;
    int measured = 0;
};

// The periods between consecutive repeats, less the set time, over several times: their mean and the worst one.
// Repeats too faint to place (a burst shifted out of the band, or skipped by the stretch going down) are left out.
periods spread (double rate, bool oversampling, float pitch, std::initializer_list<double> times)
{
    periods p;
    double sum = 0.0;
    for (const double t : times)
    {
        const auto r = measure (rate, oversampling, pitch, t, 5);
        for (size_t k = 1; k < r.onsets.size(); ++k)
        {
            if (std::min (r.peaks[k], r.peaks[k - 1]) < 0.01 * r.peaks[0])
                continue;
            const double error = r.onsets[k] - r.onsets[k - 1] - 1000.0 * t;
            sum += error;
            p.worst = std::max (p.worst, std::abs (error));
            ++p.measured;
        }
    }
    p.bias = p.measured > 0 ? sum / p.measured : 0.0;
    return p;
}
} // namespace

TEST (timing, pitched_repeats_keep_the_set_period)
{
    // A single period moves with where the burst falls in the stretch's segments, a few ms; at two octaves, where
    // the stretch skips three quarters of the input (down) or the burst leaves the band within three repeats (up),
    // further, and the few repeats left to measure place the mean less well. On average the period is the set time.
    struct row
    {
        float pitch;
        double mean, single;
    };
    const row rows[] = { { 0.35f, 1.0, 2.0 },  { -0.35f, 1.0, 2.0 },  { 7.0f, 1.0, 10.0 }, { -7.0f, 1.0, 10.0 },
                         { 12.0f, 1.0, 10.0 }, { -12.0f, 1.0, 10.0 }, { 24.0f, 1.5, 12.0 }, { -24.0f, 3.0, 25.0 } };
    struct setting
    {
        double rate;
        bool oversampling;
    };
    for (const setting s : { setting { 44100, true }, setting { 44100, false }, setting { 48000, true },
                             setting { 96000, true }, setting { 192000, false } })
        for (const auto& r : rows)
        {
            const auto p = spread (s.rate, s.oversampling, r.pitch, { 0.43, 0.5, 0.58, 0.67 });
            const auto where = ::testing::Message() << s.rate << " Hz, oversampling " << s.oversampling << ", pitch "
                                                    << r.pitch << ": " << p.measured << " periods";
            EXPECT_GE (p.measured, 6) << where;
            EXPECT_LT (std::abs (p.bias), r.mean) << where;
            EXPECT_LT (p.worst, r.single) << where;
        }
}

TEST (timing, a_pitched_repeat_at_the_shortest_time_comes_after_the_shifters_own_delay)
{
    // The shifter's delay is the floor of a pitched repeat's time (the README gives it): set to 20 ms, the first
    // repeat comes that late, no later, at every rate and oversampling setting. Segments short enough to bring it
    // under 35 ms were measured and left: at 8 ms a 110 Hz tone shifted keeps none of its energy on its new
    // pitch, a 440 Hz one 15 to 21 dB less than it should (against 34 to 56 dB off its line as it is).
    struct row
    {
        float pitch;
        double latest; // ms
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool oversampling : { true, false })
            for (const auto& r : { row { 7.0f, 100.0 }, row { -7.0f, 82.0 }, row { 12.0f, 95.0 }, row { -12.0f, 66.0 } })
            {
                // Everything wet, so the first sound out is the first repeat: where it starts (a 1 ms level first at
                // 30 % of its peak; the burst starts at 0) is its time.
                const auto out = render (rate, oversampling, r.pitch, 0.02, 14, r.pitch > 0.0f);
                const auto envelope = envelopeof (out, rate);
                const double peak = *std::max_element (envelope.begin(), envelope.end());
                const auto first = std::find_if (envelope.begin(), envelope.end(), [peak] (double level) {
                    return level >= 0.3 * peak;
                });
                const double ms = 1000.0 * (double) (first - envelope.begin()) / rate;
                EXPECT_LT (ms, r.latest) << rate << " Hz, oversampling " << oversampling << ", pitch " << r.pitch;
                EXPECT_GT (ms, 20.0) << rate << " Hz, oversampling " << oversampling << ", pitch " << r.pitch;
            }
}

TEST (timing, plain_repeats_land_on_the_sample_from_the_shortest_delay_up)
{
    // Oversampled or not, at every rate the engine runs at, every repeat is the last one a whole period later, to
    // the sample, the shortest delay included: the lag at which the two match best.
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 384000.0 })
        for (const bool oversampling : { false, true })
            for (const double t : { 0.02, 0.05, 0.5 })
            {
                const int period = (int) std::lround (t * rate);
                const auto out = render (rate, oversampling, 0.0f, t, 4, true);
                for (int k = 2; k <= 4; ++k)
                {
                    // Repeat k - 1 from a quarter of a period before its time, against repeat k at lags around
                    // one period.
                    const int from = (k - 1) * period - period / 4;
                    int best = 0;
                    double bestmatch = -1.0;
                    for (int lag = period - 8; lag <= period + 8; ++lag)
                    {
                        double match = 0.0;
                        for (int i = from; i < from + period; ++i)
                            match += (double) out.getSample (0, i) * out.getSample (0, i + lag);
                        if (match > bestmatch)
                        {
                            bestmatch = match;
                            best = lag;
                        }
                    }
                    EXPECT_EQ (best, period) << rate << " Hz, oversampling " << oversampling << ", " << t
                                             << " s, repeat " << k;
                }
            }
}

TEST (timing, a_shifter_that_leaves_bypass_brings_back_nothing_old)
{
    // A second of tone at +7, then pitch 0 until every echo has died, then +5 over silence: silence, at both rates
    // the shifter runs at.
    for (const bool oversampling : { false, true })
    {
        processorfixture f;
        f.plain (std::sqrt ((0.3f - 0.02f) / 5.98f), 0.0f);
        f.set ("oversampling", oversampling ? 1.0f : 0.0f);
        f.set ("pitch", 7.0f);
        f.prepare (48000, 480, 2);
        juce::AudioBuffer<float> tone (2, 48000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, (float) (0.5 * std::sin (2.0 * pi * 440.0 * i / 48000.0)));
        f.render (tone, 480);
        f.set ("pitch", 0.0f);
        f.silence (2, 48000);
        f.set ("pitch", 5.0f);
        const auto after = f.silence (2, 48000);
        EXPECT_LT (after.getMagnitude (0, after.getNumSamples()), 1e-5f) << "oversampling " << oversampling;

        // And it still shifts what comes next.
        const auto next = f.render (tone, 480);
        EXPECT_GT (next.getMagnitude (0, 24000, 20000), 0.1f) << "oversampling " << oversampling;
    }
}

namespace
{
// The largest step between two output samples of a steady low tone round a 100 ms loop, the pitch set to `first`,
// then to `second` at a quarter of the 4 s and back to `first` at half of it.
double steepeststep (float first, float second)
{
    processorfixture f;
    f.plain (std::sqrt ((0.1f - 0.02f) / 5.98f), 0.5f);
    f.set ("wet", 0.5f);
    f.set ("pitch", first);
    f.prepare (48000, 256, 2);
    const int block = 256, blocks = 4 * 48000 / block;
    juce::AudioBuffer<float> chunk (2, block);
    double steepest = 0.0, last = 0.0;
    int at = 0;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks / 4)
            f.set ("pitch", second);
        if (b == blocks / 2)
            f.set ("pitch", first);
        for (int i = 0; i < block; ++i, ++at)
            for (int ch = 0; ch < 2; ++ch)
                chunk.setSample (ch, i, (float) (0.3 * std::sin (2.0 * pi * 110.0 * at / 48000.0)));
        f.process (chunk);
        for (int i = 0; i < block; ++i)
        {
            const double x = chunk.getSample (0, i);
            if (b > 0)
                steepest = std::max (steepest, std::abs (x - last));
            last = x;
        }
    }
    return steepest;
}
} // namespace

TEST (timing, the_shifter_goes_in_and_out_of_bypass_without_a_click)
{
    // The pitch leaves 0 and comes back while the tone plays: no step in the output much larger than the steepest
    // of the tone and its repeats at either pitch alone (a click there, or a period later when a tap reaches it,
    // is several times that).
    const double steady = std::max (steepeststep (0.0f, 0.0f), steepeststep (7.0f, 7.0f));
    EXPECT_LT (steepeststep (0.0f, 7.0f), 1.25 * steady);
}
