#include "processor/pitchstage.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

pitchstage::pitchstage()
{
    for (auto& set : sets)
        set.push_back (std::make_unique<voice>());
}

int pitchstage::runrate (int hostrate, bool oversampling)
{
    if (hostrate > 96000)
        return (int) std::trunc (std::min ((double) hostrate, 192000.0));
    return oversampling ? 2 * hostrate : hostrate;
}

void pitchstage::configure (int hostrate, bool oversampling, int channels, int maxchunk, double semitones)
{
    channels = std::max (channels, 1);
    const int count = groupsfor (channels);
    shiftedchannels = channels;
    twosets = hostrate <= 96000;
    const int widest = hostrate > 96000 ? maxchunk : 2 * maxchunk;
    const int groupwidth = (channels + count - 1) / count;
    interleavebuffer.assign ((size_t) (widest * groupwidth), 0.0f);
    std::vector<float> silence;

    for (size_t s = 0; s < sets.size(); ++s)
    {
        auto& set = sets[s];
        set.resize ((size_t) count);
        rates[s] = runrate (hostrate, s == 1);
        tuned[s] = std::nan ("");
        for (int g = 0; g < count; ++g)
        {
            auto& v = set[(size_t) g];
            if (v == nullptr)
                v = std::make_unique<voice>();
            const int width = (g + 1) * channels / count - g * channels / count;
            // The stretch only stretches: its own rate change (and the anti-alias filter that comes with it) is
            // the transposer's work.
            v->stretch.setSetting (SETTING_USE_AA_FILTER, 0);
            v->stretch.setChannels ((unsigned) width);
            v->stretch.setSampleRate ((unsigned) rates[s]);
            // At twice the host rate the loop comes down to the host rate after the shifter, which removes the
            // top half of the band the reader works in.
            v->reader.prepare (width, widest, twosets && s == 1);
            // Push a quarter of a second of silence through at both ends of the tempo range, in one piece, so that
            // every buffer inside grows far beyond what feeding it chunk by chunk will ever need; then empty it
            // again, leaving it as a fresh one.
            const int frames = std::max (8 * widest, rates[s] / 4);
            silence.assign ((size_t) (8 * frames * width), 0.0f);
            for (const double tempo : { transposer::fastest, 1.0 / transposer::fastest })
            {
                v->stretch.setTempo (tempo);
                v->stretch.putSamples (silence.data(), (unsigned) frames);
                while (v->stretch.receiveSamples (silence.data(), (unsigned) (8 * frames)) > 0)
                {
                }
            }
            v->stretch.clear();
        }
    }

    active = twosets && oversampling ? 1 : 0;
    wantedpitch = semitones;
    for (size_t s = 0; s < sets.size(); ++s)
        tune (s);
}

void pitchstage::select (bool oversampling)
{
    const size_t wanted = twosets && oversampling ? 1 : 0;
    if (wanted == active)
        return;
    active = wanted;
    empty (sets[active]);
    tune (active);
}

void pitchstage::clear()
{
    for (auto& set : sets)
        empty (set);
}

void pitchstage::empty (group& set)
{
    for (auto& v : set)
    {
        v->stretch.clear();
        v->reader.reset();
    }
}

void pitchstage::retune (double semitones)
{
    wantedpitch = semitones;
    tune (active);
}

void pitchstage::tune (size_t set)
{
    if (wantedpitch == tuned[set])
        return;
    const double ratio = std::clamp (std::exp2 (wantedpitch / 12.0), 1.0 / transposer::fastest, transposer::fastest);
    for (auto& v : sets[set])
    {
        v->stretch.setTempo (1.0 / ratio);
        v->reader.setratio (ratio);
    }
    ratios[set] = ratio;
    tuned[set] = wantedpitch;
}

double pitchstage::latency() const
{
    const auto& v = *current().front();
    const double ratio = ratios[active];
    return (double) v.stretch.getSetting (SETTING_NOMINAL_INPUT_SEQUENCE) + v.reader.lookahead() / ratio;
}

void pitchstage::shift (float* const* channels, int numchannels, int m)
{
    // The groups were set up for the engine's layout, which the block always has.
    const int c = shiftedchannels;
    if (numchannels < c)
        return;
    const auto& set = sets[active];
    const int count = (int) set.size();
    for (int g = 0; g < count; ++g)
    {
        const int first = g * c / count;
        shiftgroup (*set[(size_t) g], channels + first, (g + 1) * c / count - first, m);
    }
}

void pitchstage::shiftgroup (voice& v, float* const* channels, int c, int m)
{
    float* const frames = interleavebuffer.data();
    // A stereo pair, the usual case, four frames per instruction; the rest frame by frame.
    const int paired = c == 2 ? m / 4 * 4 : 0;
    for (int i = 0; i < paired; i += 4)
    {
        const __m128 l = _mm_loadu_ps (channels[0] + i), r = _mm_loadu_ps (channels[1] + i);
        _mm_storeu_ps (frames + 2 * i, _mm_unpacklo_ps (l, r));
        _mm_storeu_ps (frames + 2 * i + 4, _mm_unpackhi_ps (l, r));
    }
    float* frame = frames + paired * c;
    for (int i = paired; i < m; ++i)
        for (int ch = 0; ch < c; ++ch)
            *frame++ = channels[ch][i];

    // Stretched, then read back at the pitch factor: the reader takes from the stretch just what the m frames
    // need, and where it has fewer, the rest of the frames keep what they held.
    v.stretch.putSamples (frames, (unsigned) m);
    for (int want = v.reader.wanting (m); want > 0;)
    {
        const int got = (int) v.stretch.receiveSamples (v.reader.tail(), (unsigned) std::min (want, v.reader.room()));
        if (got <= 0)
            break;
        v.reader.added (got);
        want -= got;
    }
    v.reader.pull (frames, m);

    for (int i = 0; i < paired; i += 4)
    {
        const __m128 a = _mm_loadu_ps (frames + 2 * i), b = _mm_loadu_ps (frames + 2 * i + 4);
        _mm_storeu_ps (channels[0] + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (channels[1] + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    frame = frames + paired * c;
    for (int i = paired; i < m; ++i)
        for (int ch = 0; ch < c; ++ch)
            channels[ch][i] = *frame++;
}
