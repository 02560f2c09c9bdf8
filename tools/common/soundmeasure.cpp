#include "soundmeasure.h"

#include "demo.h"
#include "processor/processor.h"
#include "render.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace soundmeasure
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float level = 0.5f; // -6 dBFS
constexpr double pluckstart = 0.05;

void set (TWNDLAudioProcessor& p, const char* id, float real)
{
    auto* parameter = p.paramtree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
}

// A processor holding the sound, everything wet when only the repeats are to be heard.
std::unique_ptr<TWNDLAudioProcessor> playing (const sound& s, bool wetonly)
{
    auto p = std::make_unique<TWNDLAudioProcessor>();
    p->set_preset (s.preset, p->getCurrentProgram(), ',', false);
    if (wetonly)
        set (*p, "wet", 1.0f);
    return p;
}

double energy (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = std::max (0, from); i < std::min (to, audio.getNumSamples()); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return sum;
}

// The strongest frequency of a stretch, to a fraction of a bin (a Hann window, zero-padded, the peak's parabola).
double strongest (const float* samples, int count)
{
    constexpr int order = 15, size = 1 << order;
    count = std::min (count, size);
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < count; ++i)
        data[(size_t) i] = samples[i] * (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / count));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    int best = 2;
    for (int bin = 2; bin < size / 2 - 1; ++bin)
        if (data[(size_t) bin] > data[(size_t) best])
            best = bin;
    const double a = std::log (data[(size_t) best - 1] + 1e-20), b = std::log (data[(size_t) best] + 1e-20),
                 c = std::log (data[(size_t) best + 1] + 1e-20);
    const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return (best + shift) * rate / size;
}

// The share of the energy below `hz`, over windows of about 0.7 s.
double below (const juce::AudioBuffer<float>& audio, int from, double hz)
{
    constexpr int order = 15, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size);
    double low = 0.0, all = 1e-30;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int start = from; start + size <= audio.getNumSamples(); start += size / 2)
        {
            std::fill (data.begin(), data.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                data[(size_t) i] = audio.getSample (c, start + i) * (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / size));
            fft.performFrequencyOnlyForwardTransform (data.data());
            for (int bin = 1; bin < size / 2; ++bin)
            {
                const double e = (double) data[(size_t) bin] * data[(size_t) bin];
                all += e;
                if (bin * rate / size < hz)
                    low += e;
            }
        }
    return low / all;
}
} // namespace

juce::AudioBuffer<float> pluck()
{
    juce::AudioBuffer<float> out (2, (int) (0.6 * rate));
    out.clear();
    const int start = (int) (pluckstart * rate);
    for (int i = 0; start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double envelope = std::min (1.0, t / 0.001) * std::exp (-t / 0.04);
        const auto v = (float) (level * envelope * std::sin (2.0 * pi * 440.0 * t));
        out.setSample (0, start + i, v);
        out.setSample (1, start + i, v);
    }
    return out;
}

juce::AudioBuffer<float> chord()
{
    juce::AudioBuffer<float> out (2, (int) (chordseconds * rate));
    const double notes[] = { 130.81, 164.81, 196.0, 261.63 };
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double fade = std::min ({ 1.0, t / 0.01, (chordseconds - t) / 0.01 });
        double v = 0.0;
        for (const double hz : notes)
            v += std::sin (2.0 * pi * hz * t);
        out.setSample (0, i, (float) (level * 0.25 * fade * v));
        out.setSample (1, i, out.getSample (0, i));
    }
    return out;
}

std::vector<int> onsets (const float* samples, int count, float threshold)
{
    // The loudest sample of each millisecond; an attack is a millisecond over the threshold and twice as loud as
    // the three before it, timed at its first sample above a tenth of that millisecond's peak.
    constexpr int frame = 48;
    std::vector<float> peaks ((size_t) (count / frame), 0.0f);
    for (size_t f = 0; f < peaks.size(); ++f)
        for (int i = 0; i < frame; ++i)
            peaks[f] = std::max (peaks[f], std::abs (samples[(int) f * frame + i]));
    std::vector<int> found;
    for (size_t f = 3; f < peaks.size(); ++f)
    {
        const float before = std::max ({ peaks[f - 1], peaks[f - 2], peaks[f - 3] });
        if (peaks[f] <= threshold || peaks[f] <= 2.0f * before)
            continue;
        int at = (int) (f - 1) * frame;
        while (std::abs (samples[at]) <= 0.1f * peaks[f])
            ++at;
        found.push_back (at);
        f += 10;
    }
    return found;
}

measures measure (const sound& s, double bpm)
{
    measures m;

    // The echoes of a pluck, their pitch and their envelope.
    {
        auto p = playing (s, true);
        const auto in = pluck();
        const auto out = render::run (*p, in, rate, 512, 8.0, {}, bpm).output;
        const float threshold = level * 0.01f; // -40 dB under the pluck
        const int heard = onsets (in.getReadPointer (0), in.getNumSamples(), threshold).front();
        for (int c = 0; c < 2; ++c)
        {
            auto& times = c == 0 ? m.left : m.right;
            for (const int at : onsets (out.getReadPointer (c), out.getNumSamples(), threshold))
                times.push_back ((at - heard) * 1000.0 / rate);
        }
        const int second = (int) rate;
        m.ringing = 10.0 * std::log10 ((energy (out, out.getNumSamples() - second, out.getNumSamples()) / (2.0 * second) + 1e-20)
                                       / (0.5 * level * level));
        // The first echo starts where the wet signal first crosses the threshold: an attack, or a swell's start.
        const float* left = out.getReadPointer (0);
        int first = 0;
        while (first < out.getNumSamples() && std::abs (left[first]) <= threshold)
            ++first;
        if (first < out.getNumSamples())
        {
            const int until = m.left.size() > 1 ? heard + (int) std::lround (m.left[1] * rate / 1000.0)
                                                : out.getNumSamples();
            const int span = std::max (1, std::min (until, first + (int) (0.3 * rate)) - first);
            const int loudest = (int) (std::max_element (left + first, left + first + span,
                                                          [] (float a, float b) { return std::abs (a) < std::abs (b); })
                                       - left);
            m.rise = (loudest - first) * 1000.0 / rate;
            // The tone after its first few milliseconds, before the next echo.
            const int from = first + (int) (0.005 * rate);
            const int length = std::min (span, (int) (0.1 * rate)) - (int) (0.005 * rate);
            if (length > (int) (0.02 * rate))
                m.pitch = 12.0 * std::log2 (strongest (left + from, length) / 440.0);
        }
    }

    // The chord: how wide the repeats are, how long they last and what lies below hearing.
    {
        auto p = playing (s, true);
        const auto out = render::run (*p, chord(), rate, 512, 10.0, {}, bpm).output;
        double lr = 0.0, ll = 1e-30, rr = 1e-30;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const double l = out.getSample (0, i), r = out.getSample (1, i);
            lr += l * r;
            ll += l * l;
            rr += r * r;
        }
        m.correlation = lr / std::sqrt (ll * rr);
    }
    {
        auto p = playing (s, false);
        const auto out = render::run (*p, chord(), rate, 512, longest, {}, bpm).output;
        const int end = (int) (chordseconds * rate);
        int last = end;
        for (int i = end; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (0, i)) > level * 0.001f || std::abs (out.getSample (1, i)) > level * 0.001f)
                last = i;
        m.tail = (last - end) / rate;
        const int window = (int) (4.0 * rate);
        m.late = 10.0 * std::log10 ((energy (out, out.getNumSamples() - window, out.getNumSamples()) + 1e-20)
                                    / (energy (out, end, end + window) + 1e-20));
        m.infrasound = below (out, end, 20.0);
    }

    // Hold switched on half a second after the chord.
    {
        auto p = playing (s, false);
        const auto hold = (juce::int64) ((chordseconds + 0.5) * rate);
        const auto out = render::run (*p, chord(), rate, 512, 13.5, {}, bpm, [&p, hold] (juce::int64 frame) {
                             if (frame >= hold)
                                 set (*p, "hold", 1.0f);
                         }).output;
        // Over four seconds, so a loop of up to a few seconds counts whole or nearly.
        const auto loudness = [&out, hold] (double after) {
            const int at = (int) hold + (int) (after * rate);
            return energy (out, at, at + (int) (4.0 * rate)) + 1e-20;
        };
        m.held = 10.0 * std::log10 (loudness (8.5) / loudness (0.5));
    }

    // The demo phrase at the sound's own mix.
    {
        auto p = playing (s, false);
        const auto out = render::run (*p, demophrase (rate), rate, 512, 6.0, {}, bpm).output;
        m.peak = juce::Decibels::gainToDecibels (out.getMagnitude (0, out.getNumSamples()), -200.0f);
    }
    return m;
}
} // namespace soundmeasure
