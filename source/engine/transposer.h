#pragma once

#include <cstddef>
#include <vector>

// Reads a stream of interleaved frames at a speed of `ratio` input frames per output frame: the half of pitch
// shifting that changes the pitch (and the length), after a time-stretch has changed the length the other way.
// Band-limited: every output frame is the input under a windowed sinc, narrowed to 1 / ratio when it reads faster
// than the input came, so nothing above the new top of the band folds back. The kernel is kept as a bank of its
// values at 128 offsets between two input frames (read with linear interpolation between neighbouring offsets),
// worked out again only when a new ratio narrows it differently. Only `prepare` allocates.
//
// A stream that holds nothing that matters above a quarter of its rate (the loop's signal at twice the host rate,
// which comes down to the host rate afterwards) takes a far shorter kernel: whatever it lets through above the
// band, or folds from there, lands where the way down removes it.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
class transposer
{
public:
    // The fastest and slowest reading, two octaves either way.
    static constexpr double fastest = 4.0;

    // Sizes the stream for `channels` and for `frames` output frames a call, at any ratio up to `fastest`; with
    // `halfband` for a stream whose top half of the band the loop removes afterwards.
    void prepare (int channels, int frames, bool halfband);
    // Forgets the stream (the ratio stays).
    void reset();
    // The reading speed from the next frame on.
    void setratio (double ratio);
    double ratio() const noexcept { return speed; }

    // Input frames the next `pull` of `frames` output frames still lacks (0 when it has them all).
    int wanting (int frames) const;
    // The end of the stream, where up to `room()` input frames may be written; `added` tells how many were.
    float* tail() { return buffer.data() + (std::size_t) (stored * channelcount); }
    int room() const { return capacity - stored; }
    void added (int frames) { stored += frames; }

    // Writes up to `frames` interleaved output frames and returns how many it could, as far as the input goes.
    int pull (float* out, int frames);

    // How far ahead of the frame it reads the kernel looks, in input frames.
    double lookahead() const noexcept { return half; }
    // Input frames held beyond the reading position (the frame the next output frame is read at).
    double ahead() const noexcept { return (double) (stored - whole) - phase; }

    // The kernel: zero crossings a side at full width, the Kaiser window's shape, and the band it keeps as a share
    // of the narrower Nyquist frequency.
    struct shape
    {
        int zerocrossings;
        double beta, rolloff;
    };

private:
    int halfwidth (double ratio) const;
    double scalefor (double ratio) const;

    const shape* form = nullptr;
    int channelcount = 1;
    int capacity = 0;
    // Input frames held, from the oldest one the kernel may still need.
    int stored = 0;
    // Where the next output frame is read, in input frames from the first one held: a whole frame and the phase
    // between it and the next, kept apart so that moving the held frames forward never rounds the phase (the output
    // is the same however the stream is cut).
    int whole = 0;
    double phase = 0.0;
    std::vector<float> buffer;

    double speed = 1.0;
    // The kernel's width in use: it spans `2 half` input frames, and `bank` holds it at every offset, a row each.
    int half = 0;
    double bankscale = 0.0;
    std::vector<float> bank;
    std::vector<double> taps;
};
