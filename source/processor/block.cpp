#include "processor/processor.h"

#include "processor/conditioning.h"
#include "processor/pingpong.h"

#include <cmath>

// The audio callback: guards, the host tempo, the pitch-shifter bypass, then chunks of at most `maxchunk` samples
// through nine stages. The loop is closed through the delay line itself: the output stage writes the processed
// feedback signal, and the next chunk's feedback tap reads it back, so everything in between acts on every repeat.

namespace
{
// Quarter turn, to ten decimals, for the equal-power mixes.
constexpr double quarter = 1.5707963268;

// Loop input beyond this is garbage, not audio; bounding it keeps every filter memory finite.
constexpr float loopceiling = 65536.0f;

// Non-finite host samples (NaN, infinity) would circulate in the loop forever; they count as silence.
void sanitize (juce::AudioBuffer<float>& buffer, int start, int n)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* d = buffer.getWritePointer (ch, start);
        for (int k = 0; k < n; ++k)
            if (! std::isfinite (d[k]))
                d[k] = 0.0f;
    }
}

float advance (paramspec& spec, float& live)
{
    live = spec.smoother.getNextValue();
    return live;
}
} // namespace

void TWNDLAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0)
        return;

    // The shifter is ours for the block unless the service thread is changing it right now.
    pitch.acquire();
    takeparameterchanges();

    if (channels != channelcount)
    {
        channelcount = channels;
        reseteverything();
    }

    started = true;

    for (int ch = getTotalNumInputChannels(); ch < channels; ++ch)
        buffer.clear (ch, 0, samples);

    float sum = levelsum.load();
    int count = levelcount.load();

    const double tempo = livevalues.values[row::sync] > 0.0f ? blocktempo (hostbpm.load()) : 0.0;

    const float p = livevalues.values[row::pitch];
    const bool bypass = p <= 0.005f && p >= -0.005f && lastpitch <= 0.005f && lastpitch >= -0.005f;
    if (! bypass && pitch.usable())
        shifterlatency = pitch.latency();
    const double latencytarget = bypass ? 0.0 : shifterlatency;
    if (bypass != pitchbypassed)
    {
        latencydamp.position[0] = latencytarget;
        latencydamp.position[1] = latencytarget;
        pitchbypassed = bypass;
    }

    lastoffset = 0.0;
    lastdepth = 0.0;
    blockbpm = tempo;
    for (int start = 0, n; (n = std::min (samples - start, maxchunk)) >= 1; start += n)
    {
        sanitize (buffer, start, n);

        // a. Retune when the pitch moved.
        if (livevalues.values[row::pitch] != lastpitch)
        {
            lastpitch = livevalues.values[row::pitch];
            pitch.retune (lastpitch, isNonRealtime());
        }

        // b, c. Delay times, then the loop input from the feedback tap.
        delaytimes (n);
        feedbacktap (buffer, start, n, latencytarget);

        // d. The work block: the loop input, at twice the rate while oversampling.
        const bool over = oversamplingactive;
        const bool highrate = samplerate > 96000;
        juce::dsp::AudioBlock<float> chunkblock (feedbackbuffer.getArrayOfWritePointers(), (size_t) channelcount,
                                                 (size_t) n);
        juce::dsp::AudioBlock<float> work = over ? oversampler->processSamplesUp (chunkblock) : chunkblock;
        const int worklength = (int) work.getNumSamples();
        for (int ch = 0; ch < channelcount; ++ch)
            channelpointers[(size_t) ch] = work.getChannelPointer ((size_t) ch);

        // e. DC blocker, limiter, clip and chew, at the work rate.
        condition (channelpointers.data(), worklength);

        // f. Above 96 kHz the shifter runs at the host rate: come down before it.
        if (over && highrate)
        {
            oversampler->processSamplesDown (chunkblock);
            for (int ch = 0; ch < channelcount; ++ch)
                channelpointers[(size_t) ch] = feedbackbuffer.getWritePointer (ch);
        }

        // g. Pitch.
        if (! bypass && pitch.usable())
            pitch.shift (channelpointers.data(), channelcount, highrate ? n : (over ? worklength : n));

        // h. Otherwise come down after it.
        if (over && ! highrate)
            oversampler->processSamplesDown (chunkblock);

        // i. Lowpass, at the host rate.
        auto& lowpassramp = paramtable.specs[row::lowpass];
        for (int k = 0; k < n; ++k)
        {
            const float l = advance (lowpassramp, livevalues.values[row::lowpass]);
            if (l <= 0.0f)
                continue;
            const double a = lowpassstage.coefficient (l, samplerate);
            for (int ch = 0; ch < channelcount; ++ch)
            {
                float* x = feedbackbuffer.getWritePointer (ch) + k;
                *x = lowpass::filter (*x, a, lowpassstate[(size_t) ch]);
            }
        }

        // j. Output mix and the write into the delay line.
        outputstage (buffer, start, n, latencytarget, sum, count);

        // k.
        firstblock = false;
    }

    pitch.release();

    levelsum.exchange (sum);
    levelcount.exchange (count);
    modoffset.exchange ((float) lastoffset);
    moddepth.exchange ((float) lastdepth);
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

// Stage 1: the glided normalised time of every channel, modulated by the LFO.
void TWNDLAudioProcessor::delaytimes (int n)
{
    auto& specs = paramtable.specs;
    auto& live = livevalues.values;
    for (int k = 0; k < n; ++k)
    {
        const float time = advance (specs[row::time], live[row::time]);
        const float amount = advance (specs[row::modamp], live[row::modamp]);
        const float pp = advance (specs[row::pingpong], live[row::pingpong]);
        const float post = advance (specs[row::pingpostfeedback], live[row::pingpostfeedback]);

        const double u = delaytime::base (live[row::sync], blockbpm, time);

        const bool snap = firstblock && k == 0;
        if (snap)
            moddamp.position[0] = amount;
        const double a = delaymodulation::depth (moddamp.nextvalue (amount, 0));
        const double o = lfo.next (live[row::modfreq], a, samplerate);
        lastoffset = o;
        lastdepth = a;

        for (int ch = 0; ch < channelcount; ++ch)
        {
            const double target = delaytime::wholesamples (u * pingpong::prescale (ch, channelcount, pp, post), samplerate);
            if (snap)
                timedamp.position[(size_t) ch] = target;
            const double g = timedamp.nextvalue (target, ch);
            timebuffer.getWritePointer (ch)[k] = (float) (g * (1.0 - a) + o);
        }
    }
}

// Stage 2: the loop input, the dry signal plus the feedback tap, or the tap alone at unity while held.
void TWNDLAudioProcessor::feedbacktap (const juce::AudioBuffer<float>& host, int start, int n, double latencytarget)
{
    auto& live = livevalues.values;
    const int length = delay.length;
    for (int k = 0; k < n; ++k)
    {
        const float f = advance (paramtable.specs[row::feedback], live[row::feedback]);
        const float h = paramtable.holdvalue = paramtable.holdsmooth.getNextValue();
        if (firstblock && k == 0)
        {
            latencydamp.position[0] = latencytarget;
            latencydamp.position[1] = latencytarget;
        }
        const double lambda = latencydamp.nextvalue (latencytarget, 0);

        for (int ch = 0; ch < channelcount; ++ch)
        {
            const double t = timebuffer.getReadPointer (ch)[k];
            const double distance = std::max (delaytime::samples (t, samplerate) - lambda, 512.0);
            const float tap = delay.read (ch, (float) ((double) (delay.writeposition + k) - distance + length));
            const float dry = host.getReadPointer (ch, start)[k];
            const float in = (1.0f - h) * dry + tap * (1.0f - (1.0f - f) * (1.0f - h));
            feedbackbuffer.getWritePointer (ch)[k] = juce::jlimit (-loopceiling, loopceiling, in);
        }
    }
}

// Stage 4: DC blocker, limiter and clip, then chew, in place on the work block.
void TWNDLAudioProcessor::condition (float* const* work, int length)
{
    auto& chewramp = paramtable.specs[row::chew];
    for (int j = 0; j < length; ++j)
    {
        const float c = advance (chewramp, livevalues.values[row::chew]);
        if (c > 0.0f)
            chewstage.setamount (c);
        for (int ch = 0; ch < channelcount; ++ch)
        {
            float o = conditioning::apply (work[ch][j], dcfilter, limiterdamp, ch);
            if (c > 0.0f)
                o = (float) chewstage.shape (o);
            work[ch][j] = o;
        }
    }
}

// Stage 9: the forward and reversed repeats mixed with the dry signal, and the loop written into the delay line.
void TWNDLAudioProcessor::outputstage (juce::AudioBuffer<float>& host, int start, int n, double latencytarget,
                                       float& levelsumlocal, int& levelcountlocal)
{
    auto& specs = paramtable.specs;
    auto& live = livevalues.values;
    const int length = delay.length;
    const int meterlimit = 2 * samplerate;
    const float pp = live[row::pingpong];

    for (int k = 0; k < n; ++k)
    {
        const double r = advance (specs[row::reverse], live[row::reverse]);
        const double w = advance (specs[row::wet], live[row::wet]);
        const double lambda = latencydamp.nextvalue (latencytarget, 1);
        if (r != lastreverse)
        {
            lastreverse = r;
            reversegain = std::sin (r * quarter);
            forwardgain = std::cos (r * quarter);
        }
        if (w != lastwet)
        {
            lastwet = w;
            wetgain = std::sin (w * quarter);
            drygain = std::cos (w * quarter);
        }
        const float q = live[row::pingpostfeedback];

        for (int ch = 0; ch < channelcount; ++ch)
        {
            float* out = host.getWritePointer (ch, start) + k;
            const float dry = *out;

            if (levelcountlocal < meterlimit)
            {
                levelsumlocal += std::min (dry * dry, 1.0f);
                ++levelcountlocal;
            }

            const double target = pingpong::posttarget (ch, channelcount, pp, q);
            if (firstblock && k == 0)
                postdamp.position[(size_t) ch] = target;
            const double e = postdamp.nextvalue (target, ch);

            const double t = timebuffer.getReadPointer (ch)[k];
            const double reversed = r > 0.0 ? reverseread (ch, t, e) : 0.0;
            double forward = 0.0;
            if (r < 1.0)
            {
                const double distance = std::max ((e * t * delaytime::span + delaytime::shortest) * samplerate - lambda,
                                                   512.0);
                forward = delay.read (ch, (float) ((double) delay.writeposition - distance + length));
            }

            *out = (float) ((reversegain * reversed + forwardgain * forward) * wetgain + drygain * (double) dry);
            delay.write (ch, feedbackbuffer.getReadPointer (ch)[k]);
        }
        delay.advance();
    }
}

// The reversed reading: a reader per channel that runs backwards through the newest part of the line, one delay
// period at a time, with a short equal-power crossfade at each restart.
double TWNDLAudioProcessor::reverseread (int ch, double t, double e)
{
    const double period = samplerate * (t * delaytime::span + delaytime::shortest);
    int& counter = reversecounter[(size_t) ch];
    counter += 2;
    if (counter >= period)
        counter = 0;

    const double offset = std::fmod (counter - e * period + period, period);
    const double base = (double) delay.writeposition + delay.length;
    double r = delay.read (ch, (float) (base - offset));
    if (offset <= 256.0)
    {
        const double phi = offset * 0.00390625 * quarter;
        const double previous = delay.read (ch, (float) (base - (period + offset)));
        r = r * std::sin (phi) + previous * std::cos (phi);
    }
    return r;
}
