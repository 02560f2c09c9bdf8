#include "processor/pitchstage.h"

#include "processor/shifterservice.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <thread>

pitchstage::pitchstage()
{
    shifterservice::join (this);
}

pitchstage::~pitchstage()
{
    shifterservice::leave (this);
}

int pitchstage::runrate (int hostrate, bool oversampling)
{
    if (hostrate > 96000)
        return (int) std::trunc (std::min ((double) hostrate, 192000.0));
    return oversampling ? 2 * hostrate : hostrate;
}

void pitchstage::configure (int hostrate, bool oversampling, int channels, int maxchunk, double semitones)
{
    // Called between blocks, or inside one that re-prepares the engine (which already holds the shifter); the
    // service thread holds it for microseconds at most.
    const bool heldbefore = holding;
    while (! holding && ! acquire())
        std::this_thread::yield();
    pending = false;

    shiftedchannels = std::clamp (channels, 1, maxchannels);
    const int widest = hostrate > 96000 ? maxchunk : 2 * maxchunk;
    interleavebuffer.assign ((size_t) (widest * shiftedchannels), 0.0f);
    pitchshifter.setChannels ((unsigned) shiftedchannels);

    // Push a quarter of a second of silence through every configuration the loop can reach, in one piece, so
    // that every buffer inside the shifter grows far beyond what feeding it chunk by chunk will ever need; then
    // empty it again, leaving it as a fresh one.
    for (const bool over : { true, false })
    {
        const int rate = runrate (hostrate, over);
        const int frames = std::max (8 * widest, rate / 4);
        std::vector<float> silence ((size_t) (2 * frames * shiftedchannels), 0.0f);
        pitchshifter.setSampleRate ((unsigned) rate);
        for (const double s : { 24.0, -24.0 })
        {
            pitchshifter.setPitchSemiTones (s);
            pitchshifter.putSamples (silence.data(), (unsigned) frames);
            while (pitchshifter.receiveSamples (silence.data(), (unsigned) (2 * frames)) > 0)
            {
            }
        }
    }
    pitchshifter.clear();
    std::fill (interleavebuffer.begin(), interleavebuffer.end(), 0.0f);

    wantedrate = runrate (hostrate, oversampling);
    wantedpitch = semitones;
    tunedrate = 0;
    tunedpitch = std::nan ("");
    apply();

    if (! heldbefore)
        release();
}

bool pitchstage::acquire() noexcept
{
    int expected = nobody;
    holding = owner.compare_exchange_strong (expected, audio, std::memory_order_acquire);
    return holding;
}

void pitchstage::release() noexcept
{
    if (holding)
        owner.store (nobody, std::memory_order_release);
    holding = false;
}

// Asking again for what was already asked for gives the service thread nothing to do: that is either made or
// still waiting. Without this, an engine's first block, and the rate set again as it was prepared, asked for what
// the shifter already had, and the service thread, holding the shifter for that no-op, could cost a block its
// shift on a busy machine, offline too.
void pitchstage::retune (double semitones, bool now)
{
    change (now, wantedpitch.exchange (semitones, std::memory_order_relaxed) != semitones);
}

void pitchstage::setrate (int rate, bool now)
{
    change (now, wantedrate.exchange (rate, std::memory_order_relaxed) != rate);
}

void pitchstage::change (bool now, bool moved)
{
    if (now && holding)
    {
        pending.store (false, std::memory_order_relaxed);
        apply();
    }
    else if (moved)
        pending.store (true, std::memory_order_release);
}

void pitchstage::apply()
{
    const int rate = wantedrate.load (std::memory_order_relaxed);
    const double semitones = wantedpitch.load (std::memory_order_relaxed);
    if (rate != tunedrate)
    {
        pitchshifter.setSampleRate ((unsigned) rate);
        tunedrate = rate;
    }
    if (semitones != tunedpitch)
    {
        pitchshifter.setPitchSemiTones (semitones);
        tunedpitch = semitones;
    }
}

void pitchstage::service()
{
    if (! pending.load (std::memory_order_acquire))
        return;
    int expected = nobody;
    if (! owner.compare_exchange_strong (expected, servicethread, std::memory_order_acquire))
        return;
    pending.store (false, std::memory_order_relaxed);
    apply();
    owner.store (nobody, std::memory_order_release);
}

void pitchstage::shift (float* const* channels, int numchannels, int m)
{
    const int c = std::min (numchannels, shiftedchannels);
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

    pitchshifter.putSamples (frames, (unsigned) m);
    pitchshifter.receiveSamples (frames, (unsigned) m);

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
