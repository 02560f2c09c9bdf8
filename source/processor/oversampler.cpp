#include "processor/oversampler.h"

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
        for (int i = 0; i < n; ++i)
        {
            const pair x { (double) a[i], (double) b[i] };
            // The even output runs the direct path, the odd one the delayed path: two independent chains.
            const pair even = cascade (x, c, s, 0, direct);
            const pair odd = cascade (x, c, s, direct, stages);
            wa[2 * i] = (float) even[0];
            wb[2 * i] = (float) even[1];
            wa[2 * i + 1] = (float) odd[0];
            wb[2 * i + 1] = (float) odd[1];
        }
    }
    snap (stateup);
}

void halfbandoversampler::down (float* const* output, int n) noexcept
{
    const double* c = coefficientsdown.data();
    const int stages = (int) coefficientsdown.size();
    const int direct = directdown;
    const double alpha = thiranalpha;
    for (int p = 0; p < pairs; ++p)
    {
        const int left = 2 * p, right = 2 * p + 1;
        const bool silent = right >= channelcount;
        const float* wa = workpointers[(size_t) left];
        const float* wb = silent ? scratch.data() : workpointers[(size_t) right];
        float* oa = output[left];
        float* ob = silent ? scratch.data() + 2 * silence.size() : output[right];
        pair* s = statedown.data() + (size_t) p * (size_t) stages;
        pair late = delayed[(size_t) p];
        pair lastin = thiranin[(size_t) p];
        pair lastout = thiranout[(size_t) p];
        for (int i = 0; i < n; ++i)
        {
            const pair first { (double) wa[2 * i], (double) wb[2 * i] };
            const pair second { (double) wa[2 * i + 1], (double) wb[2 * i + 1] };
            const pair even = cascade (first, c, s, 0, direct);
            const pair odd = cascade (second, c, s, direct, stages);
            pair y = (late + even) * 0.5;
            late = odd;
            if (thiranon)
            {
                const pair t = lastin + alpha * (y - lastout);
                lastin = y;
                lastout = t;
                y = t;
            }
            oa[i] = (float) y[0];
            ob[i] = (float) y[1];
        }
        delayed[(size_t) p] = late;
        thiranin[(size_t) p] = lastin;
        thiranout[(size_t) p] = lastout;
    }
    snap (statedown);
}
