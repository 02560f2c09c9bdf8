#include "engine/outputstage.h"

#include "engine/pingpong.h"
#include "engine/delaytime.h"
#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

void outputstage::prepare (int rate, int channels, int maxchunk)
{
    samplerate = rate;
    channelcount = channels;
    channelposition = pingpong::positions (channelcount);
    reversecounter.assign ((size_t) channelcount, 0.0);
    w.resize (maxchunk);
}

void outputstage::reset()
{
    postdamp.reset (0.0, 0.3, samplerate, channelcount);
    std::fill (reversecounter.begin(), reversecounter.end(), 0.0);
    lastreverse = lastwet = -1.0;
}

void outputstage::syncreverse (float pingpongnow)
{
    if (reversecounter.size() < 2)
        return;
    const size_t source = pingpongnow > 0.0f ? 0 : reversecounter.size() - 1;
    std::fill (reversecounter.begin(), reversecounter.end(), reversecounter[source]);
}

void outputstage::work::resize (int n)
{
    for (auto* v : { &glide, &backoffset, &backvalue, &fadelength })
        v->assign ((size_t) n, 0.0);
    for (auto* v : { &where, &tap, &backwhere, &backtap, &fadewhere, &fadetap })
        v->assign ((size_t) n, 0.0f);
    fades.assign ((size_t) n, 0);
    for (auto* v : { &reverseknob, &wetknob })
        v->assign ((size_t) n, 0.0f);
    for (auto* v : { &latency, &reverse, &reversegain, &forwardgain, &wetgain, &drygain })
        v->assign ((size_t) n, 0.0);
}

// The forward and reversed repeats mixed with the dry signal, and the loop written into the delay line.
TWNDL_WIDE_STAGE void outputstage::process (float* const* io, int start, int n, parameterramps& ramps,
                                            std::array<float, presetvaluecount>& live, bool first,
                                            const float* const* timesin, const float* const* loopin, delayline& into,
                                            latencycompensation& compensation, double latencytarget,
                                            levelmeter& meter, const double* duckgains)
{
    firstchunk = first;
    chunktimes = timesin;
    chunkloop = loopin;
    delay = &into;
    auto& specs = ramps.rows;
    bool reversing = false;
    const bool still = rampvalues (specs[row::reverse], live[row::reverse], w.reverseknob.data(), n)
                       & rampvalues (specs[row::wet], live[row::wet], w.wetknob.data(), n);
    compensation.values (latencycompensation::outputlane, latencytarget, w.latency.data(), n);
    // A still ramp's first sample stands for the whole chunk (the dip below may then change the forward gains).
    for (int k = 0; k < (still ? 1 : n); ++k)
    {
        const auto i = (size_t) k;
        const double r = w.reverseknob[i];
        const double wet = w.wetknob[i];
        if (r != lastreverse)
        {
            lastreverse = r;
            reversegain = std::sin (r * quarter);
            forwardgain = std::cos (r * quarter);
        }
        if (wet != lastwet)
        {
            lastwet = wet;
            wetgain = std::sin (wet * quarter);
            drygain = std::cos (wet * quarter);
        }
        reversing = reversing || r > 0.0;
        w.reverse[i] = r;
        w.reversegain[i] = reversegain;
        w.forwardgain[i] = forwardgain;
        w.wetgain[i] = wetgain;
        w.drygain[i] = drygain;
    }
    // Forward repeats alone with every gain still mix with the first sample's gains, the chunk's arrays unfilled.
    const int dipping = compensation.dipping (latencycompensation::outputlane);
    const bool steadyforward = still && dipping == 0 && ! reversing && passes;
    if (still && ! steadyforward)
        for (auto* v : { &w.reverse, &w.reversegain, &w.forwardgain, &w.wetgain, &w.drygain })
            std::fill (v->begin() + 1, v->begin() + n, (*v)[0]);
    // Ducking takes the wet gain down sample by sample (the steady forward mix below applies it itself).
    if (duckgains != nullptr && ! steadyforward)
        for (int k = 0; k < n; ++k)
            w.wetgain[(size_t) k] *= duckgains[k];

    // Where the compensation jumped (the pitch shifter left or entered bypass), the forward repeats dip.
    for (int k = 0; k < n && k < dipping; ++k)
        w.forwardgain[(size_t) k] *= compensation.gain (latencycompensation::outputlane, k);
    compensation.step (latencycompensation::outputlane, n);

    // The meter takes the dry samples in the order they arrive, before the mix replaces them, up to two seconds'
    // worth of samples between two reads.
    const int meterlimit = 2 * samplerate;
    if (meter.count < meterlimit)
    {
        const float* const* dry = io;
        for (int k = 0; k < n && meter.count < meterlimit; ++k)
            for (int ch = 0; ch < channelcount && meter.count < meterlimit; ++ch)
            {
                // Written so that a sample that is not a number counts as full scale rather than poisoning the sum.
                const float d = dry[ch][start + k];
                meter.sum += std::min (1.0f, d * d);
                ++meter.count;
            }
    }

    const float pp = live[row::pingpong];
    const float q = live[row::pingpostfeedback];
    const double length = delay->length;
    const int firstposition = delay->writeposition;
    const auto& spring = postdamp.constants();
    const double* latency = w.latency.data();
    const double* reverse = w.reverse.data();
    const double* reversegains = w.reversegain.data();
    const double* forwardgains = w.forwardgain.data();
    const double* wetgains = w.wetgain.data();
    const double* drygains = w.drygain.data();
    float* where = w.where.data();
    float* tap = w.tap.data();
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const auto c = (size_t) ch;
        const double target = pingpong::posttarget (channelposition[c], channelcount, pp, q);
        double position = firstchunk ? target : postdamp.position[c];
        double velocity = postdamp.velocity[c];
        double& counter = reversecounter[c];
        const float* times = chunktimes[ch];
        const float* loop = chunkloop[ch];
        float* out = io[ch] + start;
        float* line = delay->delaybuffer.getWritePointer (ch);
        if (! reversing && passes)
        {
            // Forward repeats alone read nothing this chunk writes (every tap stays a chunk behind the write
            // position), so the channel runs in passes: the glide, where the tap reads, the reads, the mix, and
            // the loop written into the line at the end.
            forwardtaps (ch, n, target, position, velocity);
            delay->read (line, where, tap, n);
            if (steadyforward && duckgains != nullptr)
                for (int k = 0; k < n; ++k)
                    out[k] = outputmix (reversegains[0], 0.0, forwardgains[0], tap[k], wetgains[0] * duckgains[k],
                                        drygains[0], out[k]);
            else if (steadyforward)
                for (int k = 0; k < n; ++k)
                    out[k] = outputmix (reversegains[0], 0.0, forwardgains[0], tap[k], wetgains[0], drygains[0], out[k]);
            else
                for (int k = 0; k < n; ++k)
                {
                    // The silent reversed part stays in the sum, so that the mix is the general one bit for bit.
                    const double forward = tap[k];
                    out[k] = outputmix (reversegains[k], 0.0, forwardgains[k], forward, wetgains[k], drygains[k], out[k]);
                }
            delay->write (line, loop, n);
            postdamp.position[c] = position;
            postdamp.velocity[c] = velocity;
            continue;
        }

        if (passes && reversedpasses (ch, n, out, target, position, velocity))
        {
            postdamp.position[c] = position;
            postdamp.velocity[c] = velocity;
            continue;
        }

        int writeposition = firstposition;
        for (int k = 0; k < n; ++k)
        {
            const double e = functions::dampendvalue::step (target, position, velocity, spring);
            const double t = times[k];
            const double r = reverse[k];
            const double reversed = r > 0.0 ? reverseread (line, counter, writeposition, t, e) : 0.0;
            double forward = 0.0;
            if (r < 1.0)
            {
                const double distance = delaytime::tapdistance (e * t, samplerate, latency[k]);
                forward = delay->read (line, (float) ((double) writeposition - distance + length));
            }
            out[k] = outputmix (reversegains[k], reversed, forwardgains[k], forward, wetgains[k], drygains[k], out[k]);
            line[writeposition] = loop[k];
            if (++writeposition >= delay->length)
                writeposition = 0;
        }
        postdamp.position[c] = position;
        postdamp.velocity[c] = velocity;
    }
    delay->advance (n);
}

// A channel's glide over a chunk and where its forward tap reads, from the glide's position and velocity on
// (which it moves on).
TWNDL_WIDE_STAGE void outputstage::forwardtaps (int ch, int n, double target, double& position, double& velocity)
{
    const auto& spring = postdamp.constants();
    const double length = delay->length;
    const int firstposition = delay->writeposition;
    const float* times = chunktimes[ch];
    const double* latency = w.latency.data();
    double* glide = w.glide.data();
    float* where = w.where.data();
    if (velocity == 0.0 && position == target)
        std::fill (glide, glide + n, target);
    else
        for (int k = 0; k < n; ++k)
            glide[k] = functions::dampendvalue::step (target, position, velocity, spring);
    // The write position wraps at the end of the line, so the positions go in two runs, in each of which it
    // steps by one (which lets the compiler run several samples per instruction).
    const int firstrun = std::min (n, delay->length - firstposition);
    const auto place = [&] (int from, int to, int start) {
        for (int k = from; k < to; ++k)
        {
            const double distance = delaytime::tapdistance (glide[k] * (double) times[k], samplerate, latency[k]);
            where[k] = (float) ((double) (start + k) - distance + length);
        }
    };
    place (0, firstrun, firstposition);
    place (firstrun, n, -firstrun);
}
