#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

// The delay line: one circular buffer per channel holding the processed feedback signal, written once per sample
// at a position shared by all channels. Six seconds plus one chunk plus 257 samples long, so that the longest read
// never reaches samples of the chunk being produced.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
class delayline
{
public:
    juce::AudioBuffer<float> delaybuffer;
    int writeposition = 0;
    int length = 0;

    static int lengthfor (int samplerate, int maxchunk)
    {
        return (int) ((double) samplerate * 6.0 + (double) maxchunk + 257.0);
    }

    // Sizes and silences the line; the write position is kept, wrapped into the new length.
    void resize (int channels, int newlength)
    {
        length = newlength;
        positionlimit = 2.0f * (float) newlength;
        delaybuffer.setSize (channels, newlength, false, false, false);
        delaybuffer.clear();
        writeposition = length > 0 ? writeposition % length : 0;
    }

    // Linear interpolation at a position in samples. Positions are floats on purpose: every reader forms its
    // position the same way, and the repeat times depend on that rounding. Callers keep 0 <= p < 2 * length, which
    // makes the truncations below the floor, the ceiling and the fraction of p, computed without divisions; any
    // other position is wrapped into the line first.
    float read (const float* channeldata, float p) const noexcept
    {
        if (! (p >= 0.0f && p < positionlimit))
            p = wrapped (p);
        int i0 = (int) p;
        const float f = p - (float) i0;
        int i1 = f > 0.0f ? i0 + 1 : i0;
        i0 = wrap (i0);
        i1 = wrap (i1);
        return channeldata[i0] * (1.0f - f) + channeldata[i1] * f;
    }

    // Reads n positions at once, giving exactly what reading them one by one gives. Positions within the usual
    // range go four at a time: floor, fraction and wrapped indices in one register each. A tap moves on about a
    // sample per sample, so four neighbouring positions mostly have neighbouring floors: then the samples come in
    // two loads instead of eight (where a fraction is 0, the upper neighbour is the lower one, as one by one).
    void read (const float* channeldata, const float* positions, float* out, int n) const noexcept
    {
        const __m128i lengths = _mm_set1_epi32 (length);
        const __m128i last = _mm_set1_epi32 (length - 1);
        const __m128i steps = _mm_set_epi32 (3, 2, 1, 0);
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 limit = _mm_set1_ps (positionlimit);
        alignas (16) std::int32_t lower[4], upper[4];
        int k = 0;
        for (; k + 4 <= n; k += 4)
        {
            const __m128 p = _mm_loadu_ps (positions + k);
            if (_mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (p, zero), _mm_cmplt_ps (p, limit))) != 15)
            {
                for (int j = k; j < k + 4; ++j)
                    out[j] = read (channeldata, positions[j]);
                continue;
            }
            __m128i i0 = _mm_cvttps_epi32 (p);
            const __m128 f = _mm_sub_ps (p, _mm_cvtepi32_ps (i0));
            // Below 2 lengths, one subtraction wraps; the upper neighbour follows the wrapped lower one.
            i0 = _mm_sub_epi32 (i0, _mm_and_si128 (_mm_cmpgt_epi32 (i0, last), lengths));
            const __m128 ahead = _mm_cmpgt_ps (f, zero);
            const int first = _mm_cvtsi128_si32 (i0);
            if (first + 4 < length
                && _mm_movemask_epi8 (_mm_cmpeq_epi32 (i0, _mm_add_epi32 (_mm_set1_epi32 (first), steps))) == 0xffff)
            {
                const __m128 a = _mm_loadu_ps (channeldata + first);
                const __m128 b = _mm_or_ps (_mm_and_ps (ahead, _mm_loadu_ps (channeldata + first + 1)), _mm_andnot_ps (ahead, a));
                _mm_storeu_ps (out + k, _mm_add_ps (_mm_mul_ps (a, _mm_sub_ps (one, f)), _mm_mul_ps (b, f)));
                continue;
            }
            __m128i i1 = _mm_sub_epi32 (i0, _mm_castps_si128 (ahead));
            i1 = _mm_sub_epi32 (i1, _mm_and_si128 (_mm_cmpgt_epi32 (i1, last), lengths));
            _mm_store_si128 ((__m128i*) lower, i0);
            _mm_store_si128 ((__m128i*) upper, i1);
            const __m128 a = _mm_set_ps (channeldata[lower[3]], channeldata[lower[2]], channeldata[lower[1]],
                                         channeldata[lower[0]]);
            const __m128 b = _mm_set_ps (channeldata[upper[3]], channeldata[upper[2]], channeldata[upper[1]],
                                         channeldata[upper[0]]);
            _mm_storeu_ps (out + k, _mm_add_ps (_mm_mul_ps (a, _mm_sub_ps (one, f)), _mm_mul_ps (b, f)));
        }
        for (; k < n; ++k)
            out[k] = read (channeldata, positions[k]);
    }

    float read (int channel, float p) const noexcept { return read (delaybuffer.getReadPointer (channel), p); }

    void write (int channel, float v) noexcept { delaybuffer.getWritePointer (channel)[writeposition] = v; }

    void advance() noexcept
    {
        if (++writeposition >= length)
            writeposition = 0;
    }

    // n steps at once; n is never more than the length.
    void advance (int n) noexcept
    {
        writeposition += n;
        if (writeposition >= length)
            writeposition -= length;
    }

    // Writes n samples from the write position on, wrapping at the end, without moving the write position.
    void write (float* channeldata, const float* from, int n) const noexcept
    {
        const int first = std::min (n, length - writeposition);
        std::copy (from, from + first, channeldata + writeposition);
        std::copy (from + first, from + n, channeldata);
    }

private:
    float positionlimit = 0.0f;

    // A position modulo the length (one that is not a number reads the start of the line).
    float wrapped (float p) const noexcept
    {
        if (! std::isfinite (p) || length <= 0)
            return 0.0f;
        // fmod is exact, however far out p lies.
        double r = std::fmod ((double) p, (double) length);
        if (r < 0.0)
            r += length;
        return (float) r;
    }

    int wrap (int i) const noexcept
    {
        while (i >= length)
            i -= length;
        return i;
    }
};
