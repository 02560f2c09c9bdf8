#pragma once

#include "engine/latencycompensation.h"
#include "engine/delayline.h"
#include "engine/functions/dampendvalue.h"
#include "engine/ramps.h"

#include <array>
#include <vector>

struct enginereference;

// The output: the forward and the reversed repeats read from the delay line at each channel's time (glided into
// the ping-pong after the loop), mixed at equal power, then wet against dry into the host's block; the dry level
// summed for a meter; and the loop written into the line.
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class outputstage
{
public:
    // The dry level summed for a meter.
    struct levelmeter
    {
        float sum = 0.0f;
        int count = 0;
    };

    void prepare (int rate, int channels, int maxchunk);
    // The glides land with the next chunk, the reversed readers restart.
    void reset();
    // Samples `start` to `start + n` of the host block `io`, advancing the reverse and wet ramps; `duckgains`, where
    // given, take the wet signal down sample by sample. `times` and
    // `loop` are the chunk's times and loop signal per channel; the chunk goes into `line`, which moves on by it.
    void process (float* const* io, int start, int n, parameterramps& ramps, std::array<float, presetvaluecount>& live,
                  bool first, const float* const* times, const float* const* loop, delayline& line,
                  latencycompensation& compensation, double latencytarget, levelmeter& meter,
                  const double* duckgains = nullptr);

    // Lines up the reversed readers of all channels, taking them from the side the ping-pong leaves at full length.
    void syncreverse (float pingpongnow);
    // Where each channel's reversed reader stands in its period.
    const std::vector<double>& reversecounters() const noexcept { return reversecounter; }

private:
    friend struct enginereference;

    void forwardtaps (int ch, int n, double target, double& position, double& velocity);
    bool reversedpasses (int ch, int n, float* out, double target, double& position, double& velocity);
    double reverseread (const float* line, double& counter, int writeposition, double t, double e);

    int samplerate = 0;
    int channelcount = 0;
    // The stage runs in passes over a chunk wherever that gives the same output; off, it goes sample by sample
    // throughout, the reference the passes are tested against.
    bool passes = true;

    functions::dampendvalue postdamp;
    std::vector<double> reversecounter;
    // Each channel's place across the set, for the ping-pong.
    std::vector<double> channelposition;
    // Gains of the equal-power mixes, kept while reverse and wet sit still.
    double lastreverse = -1.0, lastwet = -1.0;
    double reversegain = 0.0, forwardgain = 1.0, wetgain = 0.0, drygain = 1.0;

    // The chunk under way.
    bool firstchunk = false;
    const float* const* chunktimes = nullptr;
    const float* const* chunkloop = nullptr;
    delayline* delay = nullptr;

    // Per-sample values the channels share, one entry per chunk sample, and one channel's scratch: its glide, its
    // tap positions and what the taps read; for the reversed reader, its offsets behind the write position, where
    // it reads and what it reads, and the samples of its crossfades with where and what their second reads read.
    struct work
    {
        std::vector<float> reverseknob, wetknob;
        std::vector<double> latency, reverse, reversegain, forwardgain, wetgain, drygain;
        std::vector<double> glide, backoffset, backvalue, fadelength;
        std::vector<float> where, tap, backwhere, backtap, fadewhere, fadetap;
        std::vector<int> fades;

        void resize (int n);
    } w;
};
