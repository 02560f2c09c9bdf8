#include "processor/processor.h"

#include "engine/conditioning.h"
#include "engine/pingpong.h"

#include <cmath>
#include <limits>

// The audio callback: guards, the host tempo, the pitch-shifter bypass, then chunks of at most `maxchunk` samples
// through nine stages. The loop is closed through the delay line itself: the output stage writes the processed
// feedback signal, and the next chunk's feedback tap reads it back, so everything in between acts on every repeat.

namespace
{
// Quarter turn, to ten decimals, for the equal-power mixes.
constexpr double quarter = 1.5707963268;

// Loop input beyond this is garbage, not audio; bounding it keeps every filter memory finite.
constexpr float loopceiling = 65536.0f;

// A ramp's next n values; true when it stood still, every value the same (a ramp at rest gives its target).
template <typename ramp>
bool rampvalues (ramp& smoother, float* out, int n)
{
    if (! smoother.isSmoothing())
    {
        std::fill (out, out + n, smoother.getTargetValue());
        return true;
    }
    for (int k = 0; k < n; ++k)
        out[k] = smoother.getNextValue();
    return false;
}

bool rampvalues (linearramp& smoother, float& live, float* out, int n)
{
    const bool still = rampvalues (smoother, out, n);
    live = out[n - 1];
    return still;
}

// The reversed reading crossfades from the previous period's over this many samples after each restart.
constexpr double fadelength = 256.0;

// The reversed reading r at an offset within the crossfade after a restart, mixed at equal power with the previous
// period's reading.
double reversefade (double r, double previous, double offset)
{
    const double phi = offset / fadelength * quarter;
    return r * std::sin (phi) + previous * std::cos (phi);
}

// One output sample: the reversed and forward repeats by their equal-power gains, then wet against dry.
float outputmix (double reversegain, double reversed, double forwardgain, double forward, double wetgain,
                 double drygain, float dry)
{
    return (float) ((reversegain * reversed + forwardgain * forward) * wetgain + drygain * (double) dry);
}

// The reversed reader's next distance behind the write position, for a delay period and the glide factor e: its
// counter steps on by two (the reader runs backwards as fast as the line fills) and restarts every period.
double reversestep (int& counter, double period, double e)
{
    counter += 2;
    if (counter >= period)
        counter = 0;
    // The counter lies in 0..period and the factor in 0..1, so the sum lies in 0..2 periods: one subtraction is
    // the remainder, exactly.
    const double offset = counter - e * period + period;
    if (offset < period)
        return offset;
    return offset < 2.0 * period ? offset - period : std::fmod (offset, period);
}

// A spring lane's next n values towards one target; true when it rested on it throughout.
bool springvalues (functions::dampendvalue& spring, int lane, double target, double* out, int n)
{
    if (spring.velocity[(size_t) lane] == 0.0 && spring.position[(size_t) lane] == target)
    {
        std::fill (out, out + n, target);
        return true;
    }
    for (int k = 0; k < n; ++k)
        out[k] = spring.nextvalue (target, lane);
    return false;
}
} // namespace

void TWNDLAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0)
        return;

    // Values that arrive before the engine's first sample (automation at the start of playback, a state the host
    // restores after activating) are where the sound starts, not a move to glide through.
    takeparameterchanges (firstblock);

    if (channels != channelcount)
    {
        channelcount = channels;
        reseteverything();
    }
    // Unprepared (a rate the engine does not run at), the input passes through.
    if (! engineready.load (std::memory_order_relaxed))
        return;

    started = true;

    for (int ch = getTotalNumInputChannels(); ch < channels; ++ch)
        buffer.clear (ch, 0, samples);

    float sum = levelsum.load();
    int count = levelcount.load();

    const double tempo = livevalues.values[row::sync] > 0.0f ? blocktempo (hostbpm.load()) : 0.0;

    // The pitch has no ramp: it changes only between blocks, so the block's one retune happens here, before its
    // first chunk, and the latency estimate is the new pitch's. A pitch back at 0 bypasses the shifter in the same
    // block: audio sent into a shifter that is about to be emptied would never come out.
    const float p = livevalues.values[row::pitch];
    const bool bypass = p <= 0.005f && p >= -0.005f;
    if (p != lastpitch)
    {
        lastpitch = p;
        // Going into bypass, the shifter fades out as it is.
        if (! bypass)
            pitch.retune (lastpitch);
    }
    // The loop's processing delays the repeats: the shifter, and the oversampler's filters up and down. Both taps
    // read that much closer, so the repeats keep the set time.
    const double latencytarget = (bypass ? 0.0 : pitch.latency()) + (oversamplingactive ? oversampler.latency() : 0);
    if (bypass != pitchbypassed && ! firstblock)
    {
        // The loop crossfades between the shifted and the plain signal (shiftloop). Going into bypass, the shifter
        // lets go of what it held once that fade is done (at once if it has only given silence so far): it would
        // otherwise come back when the pitch leaves 0 again, however long ago it was played. Leaving bypass, it
        // starts afresh, also in the middle of that fade.
        if (bypass)
        {
            loopfade = pitch.sounding() ? pitch.fadelength() : 0;
            if (loopfade == 0)
                pitch.clear();
        }
        else
        {
            if (loopfade > 0)
                pitch.clear();
            loopfade = pitch.fadelength();
        }
        // The compensation jumps; both taps dip out and back in around the jump, so that neither reads across it.
        for (size_t lane = 0; lane < 2; ++lane)
        {
            dipheld[lane] = latencydamp.position[lane];
            dip[lane] = 2 * diphalf();
        }
        latencydamp.position[0] = latencytarget;
        latencydamp.position[1] = latencytarget;
    }
    // After a reset everything starts afresh, the shifter too: nothing to fade from.
    pitchbypassed = bypass;

    lastoffset = 0.0;
    lastdepth = 0.0;
    blockbpm = tempo;
    for (int start = 0, n; (n = std::min (samples - start, maxchunk)) >= 1; start += n)
    {
        // (a. The retune came before the first chunk.) b, c. Delay times, then the loop input from the feedback tap.
        delaytimes (n);
        feedbacktap (buffer, start, n, latencytarget);

        // d. The work block: the loop input, at twice the rate while oversampling.
        const bool over = oversamplingactive;
        const bool highrate = samplerate > 96000;
        float* const* loop = feedbackbuffer.getArrayOfWritePointers();
        if (over)
            oversampler.up (loop, n);
        const int worklength = over ? 2 * n : n;
        for (int ch = 0; ch < channelcount; ++ch)
            channelpointers[(size_t) ch] = over ? oversampler.work()[ch] : loop[ch];

        // e. DC blocker, limiter, clip and chew, at the work rate.
        condition (channelpointers.data(), worklength);

        // f. Above 96 kHz the shifter runs at the host rate: come down before it.
        if (over && highrate)
        {
            oversampler.down (loop, n);
            for (int ch = 0; ch < channelcount; ++ch)
                channelpointers[(size_t) ch] = loop[ch];
        }

        // g. Pitch.
        if (! bypass || loopfade > 0)
            shiftloop (channelpointers.data(), highrate ? n : (over ? worklength : n), bypass);

        // h. Otherwise come down after it.
        if (over && ! highrate)
            oversampler.down (loop, n);

        // i. Lowpass, at the host rate, and below hearing kept out while the pitch goes down.
        lowpassfilter (n);
        if (p < -0.005f)
            for (int ch = 0; ch < channelcount; ++ch)
                subsonicstage.run (feedbackbuffer.getWritePointer (ch), n, ch);
        else
            subsonicstage.stop();

        // j. Output mix and the write into the delay line.
        outputstage (buffer, start, n, latencytarget, sum, count);

        // Only the first chunk after a reset snaps its glides.
        firstblock = false;
    }

    levelsum.exchange (sum);
    levelcount.exchange (count);
    modoffset.exchange ((float) lastoffset);
    moddepth.exchange ((float) lastdepth);

    // Rounded up to a step of 1.5 ms, so that the tail a host hears of moves in steps, not with every sample.
    double gliding = 0.0;
    for (size_t c = 0; c < lasttarget.size(); ++c)
        if (timedamp.position[c] > lasttarget[c] + 1e-6)
            gliding = std::max (gliding, timedamp.position[c]);
    const float glided = (float) (std::ceil (gliding * 4096.0) / 4096.0);
    if (glided != glidedtime.load (std::memory_order_relaxed))
        glidedtime.store (glided, std::memory_order_relaxed);
}

void TWNDLAudioProcessor::shiftloop (float* const* x, int m, bool bypass)
{
    const int fading = std::min (loopfade, m);
    if (fading == 0)
    {
        pitch.shift (x, channelcount, m);
        return;
    }
    // The fade's frames as they come in.
    float* const* copy = fadecopy.getArrayOfWritePointers();
    for (int ch = 0; ch < channelcount; ++ch)
        std::copy (x[ch], x[ch] + fading, copy[ch]);
    if (bypass)
        pitch.shift (copy, channelcount, fading);
    else
        pitch.shift (x, channelcount, m);

    // Into bypass the copy went through the shifter, and its last output fades out under the plain signal; out of
    // it the plain copy fades out while the shifter starts (silent at first, then fading in itself).
    const double length = pitch.fadelength();
    const double done = length - loopfade;
    for (int ch = 0; ch < channelcount; ++ch)
        for (int i = 0; i < fading; ++i)
        {
            const double w = (done + i + 0.5) / length;
            const double rising = bypass ? w * x[ch][i] : x[ch][i];
            x[ch][i] = (float) (rising + (1.0 - w) * copy[ch][i]);
        }
    loopfade -= fading;
    if (bypass && loopfade == 0)
        pitch.clear();
}

double TWNDLAudioProcessor::blocktempo (double storedtempo)
{
    double tempo = 0.0;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                tempo = *bpm;

    // A tempo that is not a positive number is as good as none.
    if (! (std::isfinite (tempo) && tempo > 0.0))
        return storedtempo;
    if (tempo != storedtempo)
        hostbpm.exchange ((float) tempo);
    return tempo;
}

// Stage 1: the glided normalised time of every channel, modulated by the LFO. The values all channels share are
// worked out once per sample first; then each channel runs through the chunk on its own, its glide held in locals.
void TWNDLAudioProcessor::delaytimes (int n)
{
    auto& specs = ramps.rows;
    auto& live = livevalues.values;
    auto& w = shared;
    const float* time = w.time.data();
    const float* amount = w.amount.data();
    // With time and ping-pong still, every sample of the chunk has the same scaled time.
    const bool timestill = rampvalues (specs[row::time], live[row::time], w.time.data(), n);
    bool still = rampvalues (specs[row::pingpong], live[row::pingpong], w.pingpong.data(), n) && timestill;
    still = rampvalues (specs[row::pingpostfeedback], live[row::pingpostfeedback], w.post.data(), n) && still;
    if (timestill)
        std::fill (w.base.begin(), w.base.begin() + n, delaytime::base (live[row::sync], blockbpm, time[0]));
    else
        for (int k = 0; k < n; ++k)
            w.base[(size_t) k] = delaytime::base (live[row::sync], blockbpm, time[k]);

    double* depth = w.depth.data();
    const bool amountstill = rampvalues (specs[row::modamp], live[row::modamp], w.amount.data(), n);
    if (firstblock)
        moddamp.position[0] = amount[0];
    if (amountstill)
        springvalues (moddamp, 0, amount[0], depth, n);
    else
        for (int k = 0; k < n; ++k)
            depth[k] = moddamp.nextvalue (amount[k], 0);
    for (int k = 0; k < n; ++k)
        depth[k] = delaymodulation::depth (depth[k]);
    lfo.run (live[row::modfreq], w.depth.data(), w.offset.data(), n, samplerate);
    lastoffset = w.offset[(size_t) n - 1];
    lastdepth = w.depth[(size_t) n - 1];

    const auto& spring = timedamp.constants();
    const double* base = w.base.data();
    const double* offset = w.offset.data();
    const float* pp = w.pingpong.data();
    const float* post = w.post.data();
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const auto c = (size_t) ch;
        const double place = channelposition[c];
        double scaledlast = lastscaled[c];
        double target = lasttarget[c];
        double position = timedamp.position[c];
        double velocity = timedamp.velocity[c];
        float* times = timebuffer.getWritePointer (ch);
        if (still)
        {
            const double scaled = base[0] * pingpong::prescale (place, channelcount, pp[0], post[0]);
            if (scaled != scaledlast)
            {
                scaledlast = scaled;
                target = delaytime::wholesamples (scaled, samplerate);
            }
            if (firstblock)
                position = target;
        }
        if (still && velocity == 0.0 && position == target)
        {
            // Resting on its target, the glide is the target itself.
            for (int k = 0; k < n; ++k)
                times[k] = (float) (target * (1.0 - depth[k]) + offset[k]);
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const double scaled = base[k] * pingpong::prescale (place, channelcount, pp[k], post[k]);
                if (scaled != scaledlast)
                {
                    scaledlast = scaled;
                    target = delaytime::wholesamples (scaled, samplerate);
                }
                if (firstblock && k == 0)
                    position = target;
                const double g = functions::dampendvalue::step (target, position, velocity, spring);
                times[k] = (float) (g * (1.0 - depth[k]) + offset[k]);
            }
        }
        lastscaled[c] = scaledlast;
        lasttarget[c] = target;
        timedamp.position[c] = position;
        timedamp.velocity[c] = velocity;
    }
}

// Stage 2: the loop input, the dry signal plus the feedback tap, or the tap alone at unity while held.
void TWNDLAudioProcessor::feedbacktap (juce::AudioBuffer<float>& host, int start, int n, double latencytarget)
{
    auto& live = livevalues.values;
    auto& w = shared;
    rampvalues (ramps.rows[row::feedback], live[row::feedback], w.feedback.data(), n);
    rampvalues (ramps.hold, w.hold.data(), n);
    if (firstblock)
    {
        latencydamp.position[0] = latencytarget;
        latencydamp.position[1] = latencytarget;
    }
    springvalues (latencydamp, 0, latencytarget, w.latency.data(), n);
    holddip (0, w.latency.data(), n);
    ramps.holdvalue = w.hold[(size_t) n - 1];

    const double length = delay.length;
    const int writeposition = delay.writeposition;
    const double* latency = w.latency.data();
    const float* feedback = w.feedback.data();
    const float* hold = w.hold.data();
    float* where = w.where.data();
    float* tap = w.tap.data();
    // Each channel in three passes, so that the arithmetic runs several samples per instruction: where the tap
    // reads, the reads, the mix.
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const float* times = timebuffer.getReadPointer (ch);
        float* dry = host.getWritePointer (ch, start);
        float* loop = feedbackbuffer.getWritePointer (ch);
        const float* line = delay.delaybuffer.getReadPointer (ch);
        for (int k = 0; k < n; ++k)
        {
            const double distance = delaytime::tapdistance (times[k], samplerate, latency[k]);
            where[k] = (float) ((double) (writeposition + k) - distance + length);
        }
        delay.read (line, where, tap, n);
        for (int k = 0; k < n && k < dip[0]; ++k)
            tap[k] = (float) (tap[k] * dipgain (0, k));
        for (int k = 0; k < n; ++k)
        {
            // Non-finite host samples (NaN, infinity) would circulate in the loop forever: they count as silence,
            // in the loop and in the dry signal alike.
            const float d = std::abs (dry[k]) <= std::numeric_limits<float>::max() ? dry[k] : 0.0f;
            dry[k] = d;
            const float f = feedback[k];
            const float h = hold[k];
            const float in = (1.0f - h) * d + tap[k] * (1.0f - (1.0f - f) * (1.0f - h));
            loop[k] = std::min (std::max (in, -loopceiling), loopceiling);
        }
    }
    stepdip (0, n);
}

void TWNDLAudioProcessor::holddip (size_t lane, double* latency, int n) const
{
    const int held = std::min (n, dip[lane] - diphalf());
    std::fill (latency, latency + std::max (held, 0), dipheld[lane]);
}

double TWNDLAudioProcessor::dipgain (size_t lane, int k) const
{
    // A raised cosine down to silence at the middle and back up.
    const double half = diphalf();
    const double p = 2.0 * half - dip[lane] + k;
    return 0.5 + 0.5 * std::cos (quarter * 2.0 * (p < half ? p / half : 2.0 - p / half));
}

// Stage 4: DC blocker, limiter and clip, then chew, in place on the work block. The channels are independent:
// they run in pairs, whose recursions the processor overlaps, with their memories in locals.
void TWNDLAudioProcessor::condition (float* const* block, int length)
{
    auto& chewramp = ramps.rows[row::chew];
    auto& w = shared;
    bool chewing = false;
    // A still ramp's first sample stands for the whole block.
    const bool still = rampvalues (chewramp, livevalues.values[row::chew], w.chew.data(), length);
    for (int j = 0; j < (still ? 1 : length); ++j)
    {
        const float c = w.chew[(size_t) j];
        if (c > 0.0f)
        {
            chewstage.setamount (c);
            w.chewdeadzone[(size_t) j] = chewstage.deadzone();
            w.chewexponent[(size_t) j] = chewstage.exponent();
            chewing = true;
        }
    }
    if (still && chewing)
    {
        std::fill (w.chewdeadzone.begin(), w.chewdeadzone.begin() + length, w.chewdeadzone[0]);
        std::fill (w.chewexponent.begin(), w.chewexponent.begin() + length, w.chewexponent[0]);
    }

    const auto& attack = limiterattack;
    const auto& release = limiterrelease;
    const auto state = [this] (int ch) {
        const auto c = (size_t) ch;
        return conditioning::channel { dcfilter.coefficient, dcfilter.lastinput[c], dcfilter.lastoutput[c],
                                       limiterdamp.position[c], limiterdamp.velocity[c] };
    };
    const auto keep = [this] (int ch, const conditioning::channel& s) {
        const auto c = (size_t) ch;
        dcfilter.lastinput[c] = s.lastinput;
        dcfilter.lastoutput[c] = s.lastoutput;
        limiterdamp.position[c] = s.gain;
        limiterdamp.velocity[c] = s.gainvelocity;
    };
    int ch = 0;
    for (; ch + 1 < channelcount; ch += 2)
    {
        auto a = state (ch), b = state (ch + 1);
        conditioning::channel::run (a, b, block[ch], block[ch + 1], length, attack, release);
        keep (ch, a);
        keep (ch + 1, b);
    }
    if (ch < channelcount)
    {
        auto a = state (ch);
        a.run (block[ch], length, attack, release);
        keep (ch, a);
    }

    if (chewing)
        for (ch = 0; ch < channelcount; ++ch)
            chew::shapeblock (block[ch], w.chew.data(), w.chewdeadzone.data(), w.chewexponent.data(), length,
                              widelanes);
}

// Stage 8: the lowpass; off (and its memory left alone) for any sample where the knob is at 0.
void TWNDLAudioProcessor::lowpassfilter (int n)
{
    auto& poles = shared.pole;
    bool any = false;
    const float* knob = shared.lowpassknob.data();
    // A still ramp's first sample stands for the whole chunk.
    const bool still
        = rampvalues (ramps.rows[row::lowpass], livevalues.values[row::lowpass], shared.lowpassknob.data(), n);
    for (int k = 0; k < (still ? 1 : n); ++k)
    {
        const float l = knob[k];
        poles[(size_t) k] = l > 0.0f ? lowpassstage.coefficient (l, samplerate) : -1.0;
        any = any || l > 0.0f;
    }
    if (still)
        std::fill (poles.begin() + 1, poles.begin() + n, poles[0]);
    if (! any)
        return;
    const double* a = poles.data();
    int ch = 0;
    for (; ch + 1 < channelcount; ch += 2)
    {
        double xstate = lowpassstate[(size_t) ch], ystate = lowpassstate[(size_t) ch + 1];
        lowpass::run (feedbackbuffer.getWritePointer (ch), feedbackbuffer.getWritePointer (ch + 1), a, n, xstate, ystate);
        lowpassstate[(size_t) ch] = xstate;
        lowpassstate[(size_t) ch + 1] = ystate;
    }
    if (ch < channelcount)
        lowpass::run (feedbackbuffer.getWritePointer (ch), a, n, lowpassstate[(size_t) ch]);
}

// Stage 9: the forward and reversed repeats mixed with the dry signal, and the loop written into the delay line.
void TWNDLAudioProcessor::outputstage (juce::AudioBuffer<float>& host, int start, int n, double latencytarget,
                                       float& levelsumlocal, int& levelcountlocal)
{
    auto& specs = ramps.rows;
    auto& live = livevalues.values;
    auto& w = shared;
    bool reversing = false;
    const bool still = rampvalues (specs[row::reverse], live[row::reverse], w.reverseknob.data(), n)
                       & rampvalues (specs[row::wet], live[row::wet], w.wetknob.data(), n);
    springvalues (latencydamp, 1, latencytarget, w.latency.data(), n);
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
    if (still)
        for (auto* v : { &w.reverse, &w.reversegain, &w.forwardgain, &w.wetgain, &w.drygain })
            std::fill (v->begin() + 1, v->begin() + n, (*v)[0]);

    // Where the compensation jumped (the pitch shifter left or entered bypass), the forward repeats dip.
    holddip (1, w.latency.data(), n);
    for (int k = 0; k < n && k < dip[1]; ++k)
        w.forwardgain[(size_t) k] *= dipgain (1, k);
    stepdip (1, n);

    // The meter takes the dry samples in the order they arrive, before the mix replaces them, up to two seconds'
    // worth of samples between two reads.
    const int meterlimit = 2 * samplerate;
    if (levelcountlocal < meterlimit)
    {
        const float* const* dry = host.getArrayOfReadPointers();
        for (int k = 0; k < n && levelcountlocal < meterlimit; ++k)
            for (int ch = 0; ch < channelcount && levelcountlocal < meterlimit; ++ch)
            {
                // Written so that a sample that is not a number counts as full scale rather than poisoning the sum.
                const float d = dry[ch][start + k];
                levelsumlocal += std::min (1.0f, d * d);
                ++levelcountlocal;
            }
    }

    const float pp = live[row::pingpong];
    const float q = live[row::pingpostfeedback];
    const double length = delay.length;
    const int firstposition = delay.writeposition;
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
        double position = firstblock ? target : postdamp.position[c];
        double velocity = postdamp.velocity[c];
        int& counter = reversecounter[c];
        const float* times = timebuffer.getReadPointer (ch);
        const float* loop = feedbackbuffer.getReadPointer (ch);
        float* out = host.getWritePointer (ch, start);
        float* line = delay.delaybuffer.getWritePointer (ch);
        if (! reversing && outputpasses)
        {
            // Forward repeats alone read nothing this chunk writes (every tap stays a chunk behind the write
            // position), so the channel runs in passes: the glide, where the tap reads, the reads, the mix, and
            // the loop written into the line at the end.
            forwardtaps (ch, n, target, position, velocity);
            delay.read (line, where, tap, n);
            for (int k = 0; k < n; ++k)
            {
                // The silent reversed part stays in the sum, so that the mix is the general one bit for bit.
                const double forward = tap[k];
                out[k] = outputmix (reversegains[k], 0.0, forwardgains[k], forward, wetgains[k], drygains[k], out[k]);
            }
            delay.write (line, loop, n);
            postdamp.position[c] = position;
            postdamp.velocity[c] = velocity;
            continue;
        }

        if (outputpasses && reversedpasses (ch, n, out, target, position, velocity))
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
                forward = delay.read (line, (float) ((double) writeposition - distance + length));
            }
            out[k] = outputmix (reversegains[k], reversed, forwardgains[k], forward, wetgains[k], drygains[k], out[k]);
            line[writeposition] = loop[k];
            if (++writeposition >= delay.length)
                writeposition = 0;
        }
        postdamp.position[c] = position;
        postdamp.velocity[c] = velocity;
    }
    delay.advance (n);
}

// A channel's glide over a chunk and where its forward tap reads, from the glide's position and velocity on
// (which it moves on).
void TWNDLAudioProcessor::forwardtaps (int ch, int n, double target, double& position, double& velocity)
{
    auto& w = shared;
    const auto& spring = postdamp.constants();
    const double length = delay.length;
    const int firstposition = delay.writeposition;
    const float* times = timebuffer.getReadPointer (ch);
    const double* latency = w.latency.data();
    double* glide = w.glide.data();
    float* where = w.where.data();
    if (velocity == 0.0 && position == target)
        std::fill (glide, glide + n, target);
    else
        for (int k = 0; k < n; ++k)
            glide[k] = functions::dampendvalue::step (target, position, velocity, spring);
    // The write position wraps at the end of the line, so the positions go in two runs.
    const int firstrun = std::min (n, delay.length - firstposition);
    for (int k = 0; k < n; ++k)
    {
        const int writeposition = k < firstrun ? firstposition + k : k - firstrun;
        const double distance
            = delaytime::tapdistance (glide[k] * (double) times[k], samplerate, latency[k]);
        where[k] = (float) ((double) writeposition - distance + length);
    }
}

// A channel of a chunk with reversed repeats, in passes: the glide and every read position first, then the reads,
// the mix, and the loop written into the line at the end; the same arithmetic as sample by sample, so the same
// output bit for bit. The reversed reader runs backwards from the write position, so one that has just restarted
// can reach what this chunk writes a moment before it reads; then nothing is kept and false is returned, for the
// channel to go sample by sample (a chunk or two in every reverse period).
bool TWNDLAudioProcessor::reversedpasses (int ch, int n, float* out, double target, double& position,
                                          double& velocity)
{
    auto& w = shared;
    const double length = delay.length;
    const int firstposition = delay.writeposition;
    const float* times = timebuffer.getReadPointer (ch);
    const double* reverse = w.reverse.data();
    int counter = reversecounter[(size_t) ch];
    double glideposition = position, glidevelocity = velocity;
    // In a local, which the stores below cannot be taken to change.
    const int rate = samplerate;

    double* offsets = w.backoffset.data();
    float* where = w.where.data();
    float* backwhere = w.backwhere.data();
    float* fadewhere = w.fadewhere.data();
    int* fades = w.fades.data();
    int fadecount = 0;
    // Reads this far behind the write position, or nearer, might touch the samples this chunk has written by then
    // (interpolation takes the sample after the position, and a float position is off by far less than one).
    const auto reaches = [] (double behind, int k) { return ! (behind > (double) k + 4.0); };
    // The glide and the forward taps as without reversed repeats; where the reverse knob is full, the forward
    // read is not used.
    forwardtaps (ch, n, target, glideposition, glidevelocity);
    const double* glide = w.glide.data();
    int writeposition = firstposition;
    for (int k = 0; k < n; ++k)
    {
        const double base = (double) writeposition + length;
        if (reverse[k] > 0.0)
        {
            const double period = delaytime::samples (times[k], rate);
            const double offset = reversestep (counter, period, glide[k]);
            if (reaches (offset, k))
                return false;
            offsets[k] = offset;
            backwhere[k] = (float) (base - offset);
            if (offset <= fadelength)
            {
                if (reaches (period + offset, k))
                    return false;
                fades[fadecount] = k;
                fadewhere[fadecount++] = (float) (base - (period + offset));
            }
        }
        else
            backwhere[k] = (float) base;
        if (++writeposition >= delay.length)
            writeposition = 0;
    }

    float* line = delay.delaybuffer.getWritePointer (ch);
    float* tap = w.tap.data();
    float* backtap = w.backtap.data();
    float* fadetap = w.fadetap.data();
    delay.read (line, where, tap, n);
    delay.read (line, backwhere, backtap, n);
    delay.read (line, fadewhere, fadetap, fadecount);

    // What a read that was not needed gave counts as 0, selected without a branch so that the mix below runs
    // several samples per instruction.
    double* reversed = w.backvalue.data();
    for (int k = 0; k < n; ++k)
    {
        reversed[k] = reverse[k] > 0.0 ? (double) backtap[k] : 0.0;
        tap[k] = reverse[k] < 1.0 ? tap[k] : 0.0f;
    }
    for (int i = 0; i < fadecount; ++i)
    {
        const int k = fades[i];
        reversed[k] = reversefade (reversed[k], (double) fadetap[i], offsets[k]);
    }
    const double* reversegains = w.reversegain.data();
    const double* forwardgains = w.forwardgain.data();
    const double* wetgains = w.wetgain.data();
    const double* drygains = w.drygain.data();
    for (int k = 0; k < n; ++k)
        out[k] = outputmix (reversegains[k], reversed[k], forwardgains[k], (double) tap[k], wetgains[k], drygains[k],
                            out[k]);
    delay.write (line, feedbackbuffer.getReadPointer (ch), n);

    reversecounter[(size_t) ch] = counter;
    position = glideposition;
    velocity = glidevelocity;
    return true;
}

// The reversed reading: a reader per channel that runs backwards through the newest part of the line, one delay
// period at a time, with a short equal-power crossfade at each restart.
double TWNDLAudioProcessor::reverseread (const float* line, int& counter, int writeposition, double t, double e)
{
    const double period = delaytime::samples (t, samplerate);
    const double offset = reversestep (counter, period, e);
    const double base = (double) writeposition + delay.length;
    double r = delay.read (line, (float) (base - offset));
    if (offset <= fadelength)
        r = reversefade (r, delay.read (line, (float) (base - (period + offset))), offset);
    return r;
}
