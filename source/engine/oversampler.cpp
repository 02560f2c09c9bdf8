#include "engine/oversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
// JUCE's maximum-quality settings for a single 2x stage: transition widths and stopband levels of the two
// half-band filters.
constexpr float widthup = 0.10f * 0.5f;
constexpr float widthdown = 0.12f * 0.5f;
constexpr float stopbandup = -90.0f;
constexpr float stopbanddown = -75.0f;

// The allpass coefficients of a half-band design in the order the cascades run them: the direct path's, then the
// delayed path's without its leading pure delay. Returns the direct path's stage count.
int coefficientsof (float width, float stopband, std::vector<double>& into)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopband);
    into.clear();
    for (int i = 0; i < structure.directPath.size(); ++i)
        into.push_back ((double) structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        into.push_back ((double) structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return structure.directPath.size();
}

using pair = double __attribute__ ((vector_size (16)));

// A cascade of first-order allpass sections (coefficients c[from..to), memories s[from..to)) on a pair of samples.
inline pair cascade (pair x, const double* c, pair* s, int from, int to)
{
    for (int k = from; k < to; ++k)
    {
        const pair o = c[k] * x + s[k];
        s[k] = x - c[k] * o;
        x = o;
    }
    return x;
}

// JUCE flushes filter memories this small to zero after every call, so quiet tails end in true silence.
void snap (std::vector<pair>& states)
{
    for (auto& s : states)
        for (int lane = 0; lane < 2; ++lane)
            if (! (s[lane] < -1.0e-8 || s[lane] > 1.0e-8))
                s[lane] = 0.0;
}
// Runs `body` with a channel pair's filter memories and stage counts. With the counts known when compiling, the
// memories live in registers for the whole call rather than in memory; the arithmetic is the same either way.
template <int fixeddirect, int fixedstages, typename function>
void withmemories (pair* memory, int direct, int stages, function&& body)
{
    if constexpr (fixedstages > 0)
    {
        pair local[fixedstages];
        std::copy (memory, memory + fixedstages, local);
        body (local, fixeddirect, fixedstages);
        std::copy (local, local + fixedstages, memory);
    }
    else
        body (memory, direct, stages);
}

// The up filter on one channel pair.
template <int fixeddirect, int fixedstages>
void upsample (const double* c, pair* memory, int direct, int stages, const float* a, const float* b, float* wa,
               float* wb, int n) noexcept
{
    withmemories<fixeddirect, fixedstages> (memory, direct, stages, [&] (pair* s, int d, int all) {
        for (int i = 0; i < n; ++i)
        {
            const pair x { (double) a[i], (double) b[i] };
            // The even output runs the direct path, the odd one the delayed path: two independent chains.
            const pair even = cascade (x, c, s, 0, d);
            const pair odd = cascade (x, c, s, d, all);
            wa[2 * i] = (float) even[0];
            wb[2 * i] = (float) even[1];
            wa[2 * i + 1] = (float) odd[0];
            wb[2 * i + 1] = (float) odd[1];
        }
    });
}

// The down filter and the fractional delay on one channel pair; `late`, `lastin` and `lastout` are its delayed
// path's sample and the delay's memories.
template <int fixeddirect, int fixedstages>
void downsample (const double* c, pair* memory, int direct, int stages, double alpha, bool thiran, pair& late,
                 pair& lastin, pair& lastout, const float* wa, const float* wb, float* oa, float* ob, int n) noexcept
{
    withmemories<fixeddirect, fixedstages> (memory, direct, stages, [&] (pair* s, int d, int all) {
        pair delayedsample = late, in = lastin, out = lastout;
        for (int i = 0; i < n; ++i)
        {
            const pair first { (double) wa[2 * i], (double) wb[2 * i] };
            const pair second { (double) wa[2 * i + 1], (double) wb[2 * i + 1] };
            const pair even = cascade (first, c, s, 0, d);
            const pair odd = cascade (second, c, s, d, all);
            pair y = (delayedsample + even) * 0.5;
            delayedsample = odd;
            if (thiran)
            {
                const pair t = in + alpha * (y - out);
                in = y;
                out = t;
                y = t;
            }
            oa[i] = (float) y[0];
            ob[i] = (float) y[1];
        }
        late = delayedsample;
        lastin = in;
        lastout = out;
    });
}
} // namespace

void halfbandoversampler::prepare (int channels, int maxsamples)
{
    channelcount = std::max (channels, 1);
    pairs = (channelcount + 1) / 2;
    const int n = std::max (maxsamples, 1);

    // The stage counts split as JUCE splits them: the direct path takes the larger half.
    coefficientsof (widthup, stopbandup, coefficientsup);
    directup = (int) coefficientsup.size() - (int) coefficientsup.size() / 2;
    coefficientsof (widthdown, stopbanddown, coefficientsdown);
    directdown = (int) coefficientsdown.size() - (int) coefficientsdown.size() / 2;

    stateup.assign ((size_t) pairs * coefficientsup.size(), pair {});
    statedown.assign ((size_t) pairs * coefficientsdown.size(), pair {});
    delayed.assign ((size_t) pairs, pair {});
    thiranin.assign ((size_t) pairs, pair {});
    thiranout.assign ((size_t) pairs, pair {});

    // The fractional delay that makes the latency whole, chosen and tuned as JUCE does (in float, as it does):
    // between 0.618 and 1.618 samples, which a first-order allpass reading the current and the previous sample
    // realises.
    const float filterlatency = juce::dsp::Oversampling<float> (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                true, false)
                                    .getLatencyInSamples();
    float fraction = 1.0f - (filterlatency - std::floor (filterlatency));
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;
    thiranon = fraction > 0.0f;
    thiranalpha = (double) ((1.0f - fraction) / (1.0f + fraction));
    wholelatency = (int) std::lround (filterlatency + fraction);

    workbuffer.setSize (channelcount, 2 * n, false, false, false);
    workpointers.resize ((size_t) channelcount);
    for (int ch = 0; ch < channelcount; ++ch)
        workpointers[(size_t) ch] = workbuffer.getWritePointer (ch);
    silence.assign ((size_t) n, 0.0f);
    scratch.assign ((size_t) (4 * n), 0.0f);
    reset();
}

void halfbandoversampler::reset() noexcept
{
    std::fill (stateup.begin(), stateup.end(), pair {});
    std::fill (statedown.begin(), statedown.end(), pair {});
    std::fill (delayed.begin(), delayed.end(), pair {});
    std::fill (thiranin.begin(), thiranin.end(), pair {});
    std::fill (thiranout.begin(), thiranout.end(), pair {});
    workbuffer.clear();
    std::fill (scratch.begin(), scratch.end(), 0.0f);
}

void halfbandoversampler::up (const float* const* input, int n) noexcept
{
    const double* c = coefficientsup.data();
    const int stages = (int) coefficientsup.size();
    const int direct = directup;
    for (int p = 0; p < pairs; ++p)
    {
        const int left = 2 * p, right = 2 * p + 1;
        const bool silent = right >= channelcount;
        const float* a = input[left];
        const float* b = silent ? silence.data() : input[right];
        float* wa = workpointers[(size_t) left];
        float* wb = silent ? scratch.data() : workpointers[(size_t) right];
        pair* s = stateup.data() + (size_t) p * (size_t) stages;
        // JUCE's design gives these counts; any other runs the same code with its memories in memory.
        if (direct == 4 && stages == 7)
            upsample<4, 7> (c, s, direct, stages, a, b, wa, wb, n);
        else
            upsample<0, 0> (c, s, direct, stages, a, b, wa, wb, n);
    }
    snap (stateup);
}

void halfbandoversampler::down (float* const* output, int n) noexcept
{
    const double* c = coefficientsdown.data();
    const int stages = (int) coefficientsdown.size();
    const int direct = directdown;
    for (int p = 0; p < pairs; ++p)
    {
        const int left = 2 * p, right = 2 * p + 1;
        const bool silent = right >= channelcount;
        const float* wa = workpointers[(size_t) left];
        const float* wb = silent ? scratch.data() : workpointers[(size_t) right];
        float* oa = output[left];
        float* ob = silent ? scratch.data() + 2 * silence.size() : output[right];
        pair* s = statedown.data() + (size_t) p * (size_t) stages;
        const auto q = (size_t) p;
        if (direct == 3 && stages == 6)
            downsample<3, 6> (c, s, direct, stages, thiranalpha, thiranon, delayed[q], thiranin[q], thiranout[q], wa,
                              wb, oa, ob, n);
        else
            downsample<0, 0> (c, s, direct, stages, thiranalpha, thiranon, delayed[q], thiranin[q], thiranout[q], wa,
                              wb, oa, ob, n);
    }
    snap (statedown);
}
