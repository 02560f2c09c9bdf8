#include "engine/oversampler.h"

#include "engine/conditioning.h"
#include "engine/lowpass.h"
#include "engine/stagemath.h"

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

// The up filter on one channel pair, for any stage counts.
void upsample (const double* c, pair* s, int direct, int stages, const float* a, const float* b, float* wa,
               float* wb, int n) noexcept
{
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

// The fractional delay's step on a pair: y in, the delayed output out.
inline pair thiranstep (pair y, double alpha, pair& in, pair& out)
{
    const pair t = in + alpha * (y - out);
    in = y;
    out = t;
    return t;
}

// The down filter and the fractional delay on one channel pair, for any stage counts; `late`, `lastin` and
// `lastout` are its delayed path's sample and the delay's memories.
void downsample (const double* c, pair* s, int direct, int stages, double alpha, bool thiran, pair& late,
                 pair& lastin, pair& lastout, const float* wa, const float* wb, float* oa, float* ob, int n) noexcept
{
    pair delayedsample = late, in = lastin, out = lastout;
    for (int i = 0; i < n; ++i)
    {
        const pair first { (double) wa[2 * i], (double) wb[2 * i] };
        const pair second { (double) wa[2 * i + 1], (double) wb[2 * i + 1] };
        const pair even = cascade (first, c, s, 0, direct);
        const pair odd = cascade (second, c, s, direct, stages);
        pair y = (delayedsample + even) * 0.5;
        delayedsample = odd;
        if (thiran)
            y = thiranstep (y, alpha, in, out);
        oa[i] = (float) y[0];
        ob[i] = (float) y[1];
    }
    late = delayedsample;
    lastin = in;
    lastout = out;
}

// What rides along in a pair's loop: the DC blocker's coefficient and memories, or the lowpass's poles and memory.
struct dcride
{
    bool on = false;
    double coefficient = 0.0;
    __m128d lastinput {}, lastoutput {};
};
struct lowpassride
{
    const double* poles = nullptr;
    __m128d memory {};
};

// Stores two channels' float samples from the low lanes of a register.
inline void storepair (__m128 v, float* a, float* b, int i)
{
    a[i] = _mm_cvtss_f32 (v);
    b[i] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1));
}

// The design's own stage counts, with both paths side by side in one register of four: lanes 0 and 1 run a
// channel pair through the direct path, lanes 2 and 3 the same pair through the delayed path, stage by stage.
// Element by element it is the arithmetic of the pair code above, so the output is the same bit for bit; what
// changes is that one instruction does the work of two where the processor has the lanes.
using quad = double __attribute__ ((vector_size (32)));

// Up: the direct path's four stages against the delayed path's three; the three run beside the direct path's
// first three, its last runs on its own.
TWNDL_WIDE_STAGE void upsample47 (const double* c, pair* memory, const float* a, const float* b, float* wa, float* wb,
                                  int n, dcride& dc, phasor::rider& turning) noexcept
{
    phasor::rider turn = turning;
    quad k[3], s[3];
    for (int j = 0; j < 3; ++j)
    {
        k[j] = quad { c[j], c[j], c[4 + j], c[4 + j] };
        s[j] = quad { memory[j][0], memory[j][1], memory[4 + j][0], memory[4 + j][1] };
    }
    const double last = c[3];
    pair lastmemory = memory[3];
    __m128d lastinput = dc.lastinput, lastoutput = dc.lastoutput;
    for (int i = 0; i < n; ++i)
    {
        quad x { (double) a[i], (double) b[i], (double) a[i], (double) b[i] };
        for (int j = 0; j < 3; ++j)
        {
            const quad o = k[j] * x + s[j];
            s[j] = x - k[j] * o;
            x = o;
        }
        const pair direct { x[0], x[1] };
        const pair even = last * direct + lastmemory;
        lastmemory = direct - last * even;
        __m128 first = _mm_cvtpd_ps (even), second = _mm_cvtpd_ps (pair { x[2], x[3] });
        if (dc.on)
        {
            first = conditioning::channel::blockpair (first, dc.coefficient, lastinput, lastoutput);
            second = conditioning::channel::blockpair (second, dc.coefficient, lastinput, lastoutput);
        }
        storepair (first, wa, wb, 2 * i);
        storepair (second, wa, wb, 2 * i + 1);
        turn.step();
    }
    turning = turn;
    for (int j = 0; j < 3; ++j)
    {
        memory[j] = pair { s[j][0], s[j][1] };
        memory[4 + j] = pair { s[j][2], s[j][3] };
    }
    memory[3] = lastmemory;
    dc.lastinput = lastinput;
    dc.lastoutput = lastoutput;
}

// Down: three stages on each path, all side by side.
TWNDL_WIDE_STAGE void downsample36 (const double* c, pair* memory, double alpha, bool thiran, pair& late,
                                    pair& lastin, pair& lastout, const float* wa, const float* wb, float* oa,
                                    float* ob, int n, lowpassride& ride) noexcept
{
    quad k[3], s[3];
    for (int j = 0; j < 3; ++j)
    {
        k[j] = quad { c[j], c[j], c[3 + j], c[3 + j] };
        s[j] = quad { memory[j][0], memory[j][1], memory[3 + j][0], memory[3 + j][1] };
    }
    pair delayedsample = late, in = lastin, out = lastout;
    const double* poles = ride.poles;
    __m128d lowpassmemory = ride.memory;
    for (int i = 0; i < n; ++i)
    {
        quad x { (double) wa[2 * i], (double) wb[2 * i], (double) wa[2 * i + 1], (double) wb[2 * i + 1] };
        for (int j = 0; j < 3; ++j)
        {
            const quad o = k[j] * x + s[j];
            s[j] = x - k[j] * o;
            x = o;
        }
        const pair even { x[0], x[1] };
        pair y = (delayedsample + even) * 0.5;
        delayedsample = pair { x[2], x[3] };
        if (thiran)
            y = thiranstep (y, alpha, in, out);
        __m128 v = _mm_cvtpd_ps (y);
        if (poles != nullptr && poles[i] >= 0.0)
            v = lowpass::filterpair (v, poles[i], lowpassmemory);
        storepair (v, oa, ob, i);
    }
    late = delayedsample;
    lastin = in;
    lastout = out;
    ride.memory = lowpassmemory;
    for (int j = 0; j < 3; ++j)
    {
        memory[j] = pair { s[j][0], s[j][1] };
        memory[3 + j] = pair { s[j][2], s[j][3] };
    }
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

void halfbandoversampler::up (const float* const* input, int n, const dcblocker* dc, phasor* turning) noexcept
{
    // Only the first pair's loop turns the phasor; without one, a rider with no room.
    phasor::rider turn {};
    if (turning != nullptr)
        turn = turning->ride();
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
        dcride ride;
        const auto in = dc ? stagemath::memorypair::of (dc->lastinput, left, silent) : stagemath::memorypair {};
        const auto out = dc ? stagemath::memorypair::of (dc->lastoutput, left, silent) : stagemath::memorypair {};
        if (dc != nullptr)
            ride = { true, dc->coefficient, in.load(), out.load() };
        // JUCE's design gives these counts; any other runs the general code, the DC blocker after it.
        phasor::rider none {};
        if (direct == 4 && stages == 7)
            upsample47 (c, s, a, b, wa, wb, n, ride, p == 0 ? turn : none);
        else
        {
            upsample (c, s, direct, stages, a, b, wa, wb, n);
            for (int i = 0; ride.on && i < 2 * n; ++i)
                storepair (conditioning::channel::blockpair (_mm_set_ps (0.0f, 0.0f, wb[i], wa[i]), ride.coefficient,
                                                             ride.lastinput, ride.lastoutput),
                           wa, wb, i);
        }
        if (dc != nullptr)
        {
            in.store (ride.lastinput);
            out.store (ride.lastoutput);
        }
    }
    if (turning != nullptr)
        turning->keep (turn);
    snap (stateup);
}

void halfbandoversampler::down (float* const* output, int n, const lowpassing* lowpassed) noexcept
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
        lowpassride ride;
        const auto memory = lowpassed ? stagemath::memorypair::of (lowpassed->memory, left, silent) : stagemath::memorypair {};
        if (lowpassed != nullptr)
            ride = { lowpassed->poles, memory.load() };
        if (direct == 3 && stages == 6)
            downsample36 (c, s, thiranalpha, thiranon, delayed[q], thiranin[q], thiranout[q], wa, wb, oa, ob, n, ride);
        else
        {
            downsample (c, s, direct, stages, thiranalpha, thiranon, delayed[q], thiranin[q], thiranout[q], wa, wb,
                        oa, ob, n);
            for (int i = 0; ride.poles != nullptr && i < n; ++i)
                if (ride.poles[i] >= 0.0)
                    storepair (lowpass::filterpair (_mm_set_ps (0.0f, 0.0f, ob[i], oa[i]), ride.poles[i], ride.memory),
                               oa, ob, i);
        }
        if (lowpassed != nullptr)
            memory.store (ride.memory);
    }
    snap (statedown);
}
