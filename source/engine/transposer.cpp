#include "engine/transposer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The kernel sampled this finely between zero crossings and read with linear interpolation in between (within
// 2e-5 of the exact kernel), for building the banks.
constexpr int steps = 256;
// Rows of a bank: the offsets between two input frames the kernel is kept at.
constexpr int offsets = 128;

// For a full-band stream: eight zero crossings a side pass 0.8 of the band within 0.6 dB and hold what would fold
// back from beyond 1.1 of it some 30 to 70 dB down.
constexpr transposer::shape fullband { 8, 6.5, 0.94 };
// For a stream whose top half the loop removes afterwards: four zero crossings pass its lower half within 0.01 dB
// and hold everything from 1.5 of the band on some 70 dB down, so nothing folds back into what stays.
constexpr transposer::shape halfbandshape { 4, 6.0, 1.0 };

// The zeroth-order modified Bessel function, by its series.
double bessel0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40 && term > 1e-17 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// sinc (x) under a Kaiser window, for x = 0 .. zerocrossings in `steps` steps per crossing, and zeros beyond.
std::vector<double> tabulate (const transposer::shape& form)
{
    const int length = form.zerocrossings * steps + 2;
    std::vector<double> t ((size_t) length, 0.0);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < form.zerocrossings * steps; ++i)
    {
        const double x = (double) i / steps;
        const double r = x / form.zerocrossings;
        const double sinc = i == 0 ? 1.0 : std::sin (pi * x) / (pi * x);
        t[(size_t) i] = sinc * bessel0 (form.beta * std::sqrt (1.0 - r * r)) / bessel0 (form.beta);
    }
    return t;
}

const std::vector<double>& kernel (const transposer::shape& form)
{
    static const std::vector<double> full = tabulate (fullband);
    static const std::vector<double> half = tabulate (halfbandshape);
    return &form == &fullband ? full : half;
}

double kernelat (const transposer::shape& form, double x)
{
    const auto& table = kernel (form);
    const double u = std::abs (x) * steps;
    const int i = (int) u;
    if (i >= form.zerocrossings * steps)
        return 0.0;
    return table[(size_t) i] + (u - i) * (table[(size_t) i + 1] - table[(size_t) i]);
}

// One channel's frame: the frames at `x` (every `stride`th float) under the weights h, in four running sums, so
// that the additions do not wait on one another.
float weighone (const double* h, int width, const float* x, int stride)
{
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    int k = 0;
    for (; k + 4 <= width; k += 4)
    {
        a0 += h[k] * (double) x[k * stride];
        a1 += h[k + 1] * (double) x[(k + 1) * stride];
        a2 += h[k + 2] * (double) x[(k + 2) * stride];
        a3 += h[k + 3] * (double) x[(k + 3) * stride];
    }
    for (; k < width; ++k)
        a0 += h[k] * (double) x[k * stride];
    return (float) ((a0 + a1) + (a2 + a3));
}

// All channels of a frame at once, for a channel count known when compiled (mono and stereo, the usual ones).
template <int channels>
void weigh (const double* h, int width, const float* x, float* out)
{
    double a[channels][2] = {};
    int k = 0;
    for (; k + 2 <= width; k += 2)
        for (int ch = 0; ch < channels; ++ch)
        {
            a[ch][0] += h[k] * (double) x[k * channels + ch];
            a[ch][1] += h[k + 1] * (double) x[(k + 1) * channels + ch];
        }
    for (; k < width; ++k)
        for (int ch = 0; ch < channels; ++ch)
            a[ch][0] += h[k] * (double) x[k * channels + ch];
    for (int ch = 0; ch < channels; ++ch)
        out[ch] = (float) (a[ch][0] + a[ch][1]);
}
} // namespace

double transposer::scalefor (double ratio) const
{
    return form->rolloff * std::min (1.0, 1.0 / ratio);
}

int transposer::halfwidth (double ratio) const
{
    return (int) std::ceil (form->zerocrossings / scalefor (ratio));
}

void transposer::prepare (int channels, int frames, bool halfband)
{
    form = halfband ? &halfbandshape : &fullband;
    kernel (*form);
    channelcount = std::max (channels, 1);
    const int widest = halfwidth (fastest);
    capacity = (int) std::ceil (fastest * frames) + 4 * widest + 4;
    buffer.assign ((size_t) (capacity * channelcount), 0.0f);
    bank.assign ((size_t) ((offsets + 1) * 2 * widest), 0.0f);
    taps.assign ((size_t) (2 * widest), 0.0);
    bankscale = 0.0;
    setratio (speed);
    reset();
}

void transposer::reset()
{
    // History of silence as long as the widest kernel reaches back, so the first frame read is the first one put.
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    stored = std::min (halfwidth (fastest) + 1, capacity);
    whole = stored;
    phase = 0.0;
}

void transposer::setratio (double ratio)
{
    speed = std::clamp (ratio, 1.0 / fastest, fastest);
    const double scale = scalefor (speed);
    if (form == nullptr || scale == bankscale)
        return;
    bankscale = scale;
    half = halfwidth (speed);
    const int width = 2 * half;
    // Row r holds the kernel for an output frame r / offsets of the way from input frame `whole` to the next, over
    // the input frames whole - half + 1 .. whole + half; each row sums to 1, so DC passes at unity whatever the
    // offset, and so does any blend of two neighbouring rows.
    for (int r = 0; r <= offsets; ++r)
    {
        const double offset = (double) r / offsets;
        float* row = bank.data() + (size_t) (r * width);
        double* exact = taps.data();
        double sum = 0.0;
        for (int k = 0; k < width; ++k)
            sum += exact[k] = kernelat (*form, scale * (offset + half - 1 - k));
        for (int k = 0; k < width; ++k)
            row[k] = (float) (exact[k] / sum);
    }
}

int transposer::wanting (int frames) const
{
    const double last = whole + phase + (frames - 1) * speed;
    const int needed = (int) std::floor (last) + half + 1;
    return std::max (0, needed - stored);
}

int transposer::pull (float* out, int frames)
{
    const int c = channelcount;
    const int width = 2 * half;
    double* h = taps.data();
    int made = 0;
    for (; made < frames && whole + half < stored; ++made)
    {
        const double u = phase * offsets;
        const int r = (int) u;
        const double f = u - r;
        const float* row = bank.data() + (size_t) (r * width);
        const float* next = row + width;
        for (int k = 0; k < width; ++k)
            h[k] = (double) row[k] + f * ((double) next[k] - (double) row[k]);

        const float* in = buffer.data() + (size_t) ((whole - half + 1) * c);
        float* o = out + (size_t) (made * c);
        if (c == 2)
            weigh<2> (h, width, in, o);
        else if (c == 1)
            weigh<1> (h, width, in, o);
        else
            for (int ch = 0; ch < c; ++ch)
                o[ch] = weighone (h, width, in + ch, c);

        phase += speed;
        const int step = (int) phase;
        whole += step;
        phase -= step;
    }

    // Keep what the widest kernel may still reach back to, and move it to the front.
    const int drop = std::clamp (whole - halfwidth (fastest) - 1, 0, stored);
    if (drop > 0)
    {
        std::memmove (buffer.data(), buffer.data() + (size_t) (drop * c), sizeof (float) * (size_t) ((stored - drop) * c));
        stored -= drop;
        whole -= drop;
    }
    return made;
}
