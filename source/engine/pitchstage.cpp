#include "engine/pitchstage.h"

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

namespace
{
// Frames of slack in the delay for the stretch's rounding of its steps.
constexpr int slack = 8;
// The wobble of a repeat's time the segment lengths allow, and the shortest segment, in milliseconds.
constexpr double steadiness = 12.0;
constexpr double shortestsegment = 20.0;
} // namespace

pitchstage::cutting pitchstage::cuttingfor (double tempo, int rate)
{
    // The library's own choice for a tempo: segments of 90 ms at half speed down to 40 ms at double speed, a
    // search of 20 down to 15 ms, and an overlap of 8 ms.
    double segmentms = std::clamp (90.0 - (tempo - 0.5) * (50.0 / 1.5), 40.0, 90.0);
    double searchms = std::clamp (20.0 - (tempo - 0.5) * (5.0 / 1.5), 15.0, 20.0);
    // Where an attack falls in its segment moves it in time: by up to (1 - tempo) * tempo segment steps when
    // stretching (it comes out in the first segment that holds it), (tempo - 1) segments when compressing. In a
    // feedback loop that is the repeat period's wobble, so segments are kept short enough for about 12 ms of it,
    // though not below 20 ms. Shorter ones would splice more often, and channels whose signals differ (the
    // segments are cut alike for all) would hear it. The search spans at most 60 % of a segment, so that attacks
    // stay near where the delay counts them, yet still a whole period of a low note.
    const double spread = tempo < 1.0 ? (1.0 - tempo) * tempo : tempo - 1.0;
    if (spread > 0.0)
        segmentms = std::clamp (steadiness / spread + overlapms, shortestsegment, segmentms);
    searchms = std::min (searchms, 0.6 * segmentms);

    cutting c;
    c.segmentms = (int) (segmentms + 0.5);
    c.searchms = std::max (1, (int) (searchms + 0.5));
    c.overlap = std::max (16, rate * overlapms / 1000);
    c.overlap -= c.overlap % 8;
    c.segment = std::max (rate * c.segmentms / 1000, 2 * c.overlap);
    c.search = rate * c.searchms / 1000;
    const int step = (int) (tempo * (c.segment - c.overlap) + 0.5);
    c.required = std::max (step + c.overlap, c.segment) + c.search;
    return c;
}

void pitchstage::configure (int hostrate, bool oversampling, int channels, int maxchunk, double semitones)
{
    host = hostrate;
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
            v->stretch.setSetting (SETTING_OVERLAP_MS, overlapms);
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
    {
        tune (s);
        empty (s);
    }
}

void pitchstage::select (bool oversampling)
{
    const size_t wanted = twosets && oversampling ? 1 : 0;
    if (wanted == active)
        return;
    active = wanted;
    tune (active);
    empty (active);
}

void pitchstage::clear()
{
    for (size_t s = 0; s < sets.size(); ++s)
        empty (s);
}

void pitchstage::empty (size_t set)
{
    for (auto& v : sets[set])
    {
        v->stretch.clear();
        v->reader.reset();
        v->fed = v->received = v->made = 0;
    }
    quiet[set] = 0;
    settle (set);
}

void pitchstage::retune (double semitones)
{
    wantedpitch = semitones;
    if (tune (active))
        settle (active);
}

bool pitchstage::tune (size_t set)
{
    if (wantedpitch == tuned[set])
        return false;
    const double ratio = std::clamp (std::exp2 (wantedpitch / 12.0), 1.0 / transposer::fastest, transposer::fastest);
    const auto c = cuttingfor (1.0 / ratio, rates[set]);
    for (auto& v : sets[set])
    {
        v->stretch.setTempo (1.0 / ratio);
        v->stretch.setSetting (SETTING_SEQUENCE_MS, c.segmentms);
        v->stretch.setSetting (SETTING_SEEKWINDOW_MS, c.searchms);
        v->reader.setratio (ratio);
    }
    ratios[set] = ratio;
    cuts[set] = c;
    tuned[set] = wantedpitch;
    return true;
}

void pitchstage::settle (size_t set)
{
    const auto& v = *sets[set].front();
    const auto& c = cuts[set];
    const double ratio = ratios[set], tempo = 1.0 / ratio;
    // Where in its segment an attack comes out, on average over where it falls: what the delay counts, in input
    // frames past the segment's start, less that length at the stretch's pace. Stretching (pitch up) reads the input
    // in overlapping segments (each fades out over the next one's overlap), so an attack comes out once in each
    // segment that holds it, one step of the stretch apart in the input (a few milliseconds apart in the output);
    // the ear takes the first, in the last step of its segment. Compressing (pitch down) skips input between
    // segments, and an attack comes out once, anywhere in its segment, its fade out included. Attacks in a fade are
    // partly heard from the neighbouring segment, which moves both by a share of the overlap (measured).
    const double length = c.segment - c.overlap;
    const double middle = tempo < 1.0 ? (1.0 - tempo) * (c.segment - 0.5 * tempo * length - 0.25 * c.overlap)
                                      : (1.0 - tempo) * 0.5 * (length + 0.75 * c.overlap);
    // Input the reading needs before it reads the first frame of a segment: the stretch's batch, the reading's
    // look-ahead, and the slack.
    const double needed = c.required + tempo * (v.reader.lookahead() + 1.0) + slack;

    const long long emitted = v.received + (long long) v.stretch.numSamples();
    if (emitted == 0)
    {
        // Nothing out of the stretch yet: it starts at the first frame it was given, so the reading starts once
        // the first batch and its look-ahead are in.
        const int silence = (int) std::ceil (needed);
        quiet[set] = std::max (0, silence - (int) v.made);
        rampin[set] = fadeframes (set);
        lag[set] = silence - middle;
        return;
    }

    // Under way (a new pitch): where the reading stands, in stretched frames, and where the stretch's next segment
    // starts, in input frames (past its search's middle), tell the delay of what enters now.
    const long long waiting = (long long) v.stretch.numUnprocessedSamples();
    const long long consumed = v.fed - waiting;
    double reading = (double) v.received - v.reader.ahead() - quiet[set] * ratio;
    const double inhand = tempo * ((double) emitted - reading) + (double) waiting;
    if (inhand < needed)
    {
        // The new pitch needs more in hand than there is: the reading pauses (silence) until there is.
        const int pause = (int) std::ceil (needed - inhand);
        quiet[set] += pause;
        rampin[set] = fadeframes (set);
        reading -= pause * ratio;
    }
    const double start = (double) consumed + 0.5 * c.search + middle;
    lag[set] = (double) v.made - start + tempo * ((double) emitted - reading);
}

int pitchstage::fadeframes (size_t set) const
{
    return std::max (1, rates[set] / 200);
}

double pitchstage::latency() const
{
    return lag[active] * host / rates[active];
}

void pitchstage::shift (float* const* channels, int numchannels, int m)
{
    // The groups were set up for the engine's layout, which the block always has.
    const int c = shiftedchannels;
    if (numchannels < c)
        return;
    const auto& set = sets[active];
    const int count = (int) set.size();
    const int silence = std::min (quiet[active], m);
    for (int g = 0; g < count; ++g)
    {
        const int first = g * c / count;
        const int starved = shiftgroup (*set[(size_t) g], channels + first, (g + 1) * c / count - first, m, silence);
        // Every group is fed alike; the first one counts for them all. A reading that waited comes out later.
        if (g == 0)
            lag[active] += starved;
    }
    quiet[active] -= silence;

    // After silence the shifted signal fades in, rather than starting wherever the signal stood.
    const int ramp = std::min (rampin[active], m - silence);
    if (ramp > 0)
    {
        const double length = fadeframes (active);
        const double done = length - rampin[active];
        for (int ch = 0; ch < c; ++ch)
            for (int i = 0; i < ramp; ++i)
                channels[ch][silence + i] *= (float) ((done + i + 0.5) / length);
        rampin[active] -= ramp;
    }
}

int pitchstage::shiftgroup (voice& v, float* const* channels, int c, int m, int quietframes)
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

    // Stretched, then read back at the pitch factor: silence while the shifter starts, then the reader takes from
    // the stretch just what the rest of the frames need.
    v.stretch.putSamples (frames, (unsigned) m);
    v.fed += m;
    std::fill (frames, frames + quietframes * c, 0.0f);
    const int reading = m - quietframes;
    for (int want = v.reader.wanting (reading); want > 0;)
    {
        const int got = (int) v.stretch.receiveSamples (v.reader.tail(), (unsigned) std::min (want, v.reader.room()));
        if (got <= 0)
            break;
        v.reader.added (got);
        v.received += got;
        want -= got;
    }
    const int read = v.reader.pull (frames + quietframes * c, reading);
    std::fill (frames + (quietframes + read) * c, frames + m * c, 0.0f);
    v.made += m;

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
    return reading - read;
}
