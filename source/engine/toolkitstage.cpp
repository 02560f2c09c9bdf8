#include "engine/toolkitstage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twopi = 6.283185307179586;
// The ramps' length, as the rows beside them have.
constexpr float ramptime = 0.002f;
// The follower's attack and release (mean square, so the level itself releases at twice this time constant).
constexpr double attackseconds = 0.005, releaseseconds = 0.025;
// Ducking at 1 takes the echoes down by up to this many dB, the full amount for a dry level well above `knee`
// (RMS), half of it at the knee.
constexpr double deepest = 30.0, knee = 0.01;
} // namespace

double toolkitstage::cutoffhertz (double knob)
{
    return 20.0 * std::pow (50.0, std::clamp (knob, 0.0, 1.0));
}

void toolkitstage::prepare (int rate, int channels, int maxchunk)
{
    samplerate = rate;
    channelcount = channels;
    for (auto& r : ramps)
        r.reset ((double) rate, ramptime);
    for (auto* v : { &knob, &amount, &duckknob })
        v->assign ((size_t) maxchunk, 0.0f);
    gains.assign ((size_t) maxchunk, 1.0);
    lastin.assign ((size_t) channels, 0.0);
    lastout.assign ((size_t) channels, 0.0);
    strideattack = 1.0 - std::exp (-(double) stride / (attackseconds * rate));
    striderelease = 1.0 - std::exp (-(double) stride / (releaseseconds * rate));
    coefficientknob = -1.0f;
    for (auto& r : ramps)
        r.setCurrentAndTargetValue (r.getTargetValue());
    reset();
}

void toolkitstage::reset()
{
    std::fill (lastin.begin(), lastin.end(), 0.0);
    std::fill (lastout.begin(), lastout.end(), 0.0);
    level = 0.0;
}

void toolkitstage::settarget (int which, float value, bool atonce)
{
    if (which < 0 || which >= count)
        return;
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    auto& r = ramps[(size_t) which];
    if (atonce)
        r.setCurrentAndTargetValue (v);
    else
        r.setTargetValue (v);
}

bool toolkitstage::values (int which, int n, std::vector<float>& out)
{
    auto& r = ramps[(size_t) which];
    if (! r.isSmoothing())
    {
        const float v = r.getCurrentValue();
        if (v <= 0.0f)
            return false;
        std::fill (out.begin(), out.begin() + n, v);
        return true;
    }
    bool any = false;
    for (int k = 0; k < n; ++k)
    {
        out[(size_t) k] = r.getNextValue();
        any = any || out[(size_t) k] > 0.0f;
    }
    return any;
}

void toolkitstage::loop (float* const* signal, int n)
{
    auto& cut = ramps[lowcut];
    if (! cut.isSmoothing() && cut.getCurrentValue() > 0.0f)
    {
        // A knob at rest: one coefficient for the chunk. The filter, y = c (y' + x - x'), is a recursion as slow
        // as its multiply and add one after the other; taken two samples a step (y2 = c^2 y0 + c e1 + e2, with
        // e = c (x - x')) it waits for them once every two samples.
        setcoefficient (cut.getCurrentValue());
        const double c = coefficient, cc = c * c;
        // Two channels in one loop keep two such recursions going side by side.
        int ch = 0;
        for (; ch + 1 < channelcount; ch += 2)
        {
            const auto a = (size_t) ch, b = a + 1;
            double ina = lastin[a], outa = lastout[a], inb = lastin[b], outb = lastout[b];
            float* xa = signal[ch];
            float* xb = signal[ch + 1];
            int k = 0;
            for (; k + 1 < n; k += 2)
            {
                const double a1 = xa[k], a2 = xa[k + 1], b1 = xb[k], b2 = xb[k + 1];
                const double ea1 = c * (a1 - ina), ea2 = c * (a2 - a1), eb1 = c * (b1 - inb), eb2 = c * (b2 - b1);
                xa[k] = (float) (c * outa + ea1);
                xb[k] = (float) (c * outb + eb1);
                outa = cc * outa + (c * ea1 + ea2);
                outb = cc * outb + (c * eb1 + eb2);
                ina = a2;
                inb = b2;
                xa[k + 1] = (float) outa;
                xb[k + 1] = (float) outb;
            }
            lastin[a] = ina;
            lastout[a] = outa;
            lastin[b] = inb;
            lastout[b] = outb;
            if (k < n)
            {
                onepole (xa + k, 1, a, c);
                onepole (xb + k, 1, b, c);
            }
        }
        for (; ch < channelcount; ++ch)
            onepole (signal[ch], n, (size_t) ch, c);
    }
    else if (cut.isSmoothing() && values (lowcut, n, knob))
        for (int k = 0; k < n; ++k)
        {
            const float kv = knob[(size_t) k];
            setcoefficient (kv);
            // Off where the knob is at 0: the signal passes and the filter's memory follows it, so that turning
            // the knob up starts from where the signal stands.
            for (int ch = 0; ch < channelcount; ++ch)
            {
                const double x = signal[ch][k];
                const double y = kv > 0.0f ? coefficient * (lastout[(size_t) ch] + x - lastin[(size_t) ch]) : x;
                lastin[(size_t) ch] = x;
                lastout[(size_t) ch] = kv > 0.0f ? y : 0.0;
                signal[ch][k] = (float) y;
            }
        }

    if (values (bounce, n, amount))
        for (int pair = 0; pair + 1 < channelcount; pair += 2)
        {
            float* left = signal[pair];
            float* right = signal[pair + 1];
            for (int k = 0; k < n; ++k)
            {
                const float b = amount[(size_t) k], l = left[k], r = right[k];
                left[k] = l + b * (r - l);
                right[k] = r + b * (l - r);
            }
        }
}

void toolkitstage::onepole (float* x, int n, size_t ch, double c)
{
    double in = lastin[ch], out = lastout[ch];
    for (int k = 0; k < n; ++k)
    {
        const double v = x[k];
        out = c * (out + v - in);
        in = v;
        x[k] = (float) out;
    }
    lastin[ch] = in;
    lastout[ch] = out;
}

void toolkitstage::setcoefficient (float kv)
{
    if (kv == coefficientknob)
        return;
    coefficientknob = kv;
    coefficient = std::exp (-twopi * cutoffhertz (kv) / samplerate);
}

double toolkitstage::duckgain (double depth) const
{
    const double rms = std::sqrt (level);
    return std::exp (-depth * deepest * rms / (rms + knee) * (std::log (10.0) / 20.0));
}

const double* toolkitstage::duckgains (const float* const* dry, int start, int n)
{
    // Off throughout, the follower rests too (what it costs is the engine's with ducking off); turned on, it
    // catches up with what is playing within its attack.
    if (! values (duck, n, duckknob))
    {
        level = 0.0;
        return nullptr;
    }
    // The follower steps once every `stride` samples, on the loudest square among them (every channel's), and the
    // gain is drawn straight between its steps: it moves no faster than the attack, a few milliseconds.
    double from = duckgain (duckknob[0]);
    for (int k0 = 0; k0 < n; k0 += stride)
    {
        const int end = std::min (n, k0 + stride);
        float peak = 0.0f;
        for (int ch = 0; ch < channelcount; ++ch)
            for (int k = k0; k < end; ++k)
            {
                const float x = dry[ch][start + k] * dry[ch][start + k];
                peak = x > peak ? x : peak;
            }
        // Beyond full scale counts as full scale; a sample that is not a number is passed over.
        const double loudest = peak <= 1.0f ? (double) peak : 1.0;
        const double steps = (double) (end - k0) / stride;
        const double factor = loudest > level ? strideattack : striderelease;
        level += (end - k0 == stride ? factor : 1.0 - std::pow (1.0 - factor, steps)) * (loudest - level);
        const double to = duckgain (duckknob[(size_t) (end - 1)]);
        const double step = (to - from) / (double) (end - k0);
        double g = from;
        for (int k = k0; k < end; ++k)
            gains[(size_t) k] = (g += step);
        from = to;
    }
    return gains.data();
}
