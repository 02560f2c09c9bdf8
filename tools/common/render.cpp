/*
 * Feeds audio through a processor block by block and collects or forwards the result. The
 * in-memory `run` wraps its buffer in a source and a copying sink and calls the other `run`, which
 * prepares the processor and hands its processBlock call to `stream`, where the loop is.
 * Parameters are set separately, through their host texts. Failures come back as false with a
 * reason in `error`.
 */
#include "render.h"

#include <clapadapter/extendedprocessor.h>

#include <cmath>
#include <ctime>

namespace render
{
// Pairs are applied in the order given, so a repeated id ends at its last text. The first bad pair
// stops the work, and those before it stay applied.
bool setparameters (juce::AudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& texts,
                    juce::String& error)
{
    for (const auto& [id, text] : texts)
    {
        juce::HostedAudioProcessorParameter* found = nullptr;
        // Collected on the way for the error message, which is why the search runs on after a
        // match.
        juce::StringArray known;
        for (auto* p : processor.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            {
                known.add (hosted->getParameterID());
                if (hosted->getParameterID() == id)
                    found = hosted;
            }
        if (found == nullptr)
        {
            error = "no parameter '" + id + "'; the parameters are " + known.joinIntoString (", ");
            return false;
        }
        // A processor that can tell whether a text names a value refuses one that names none, as a host's text
        // field does; any other reads every text as its converters do.
        std::optional<float> value = found->getValueForText (text);
        if (auto* extended = dynamic_cast<clapadapter::extendedprocessor*> (&processor))
            value = extended->valuefortext (found->getParameterIndex(), text);
        // Empty only when the extended processor refused the text: getValueForText returns a plain
        // float.
        if (! value)
        {
            error = "'" + text + "' is no value for " + id + " (it shows values like '"
                    + found->getText (found->getValue(), 64) + "')";
            return false;
        }
        found->setValueNotifyingHost (*value);
    }
    return true;
}

// With 1000 input frames, a block of 512 and a 480-frame tail, the total is 1480: blocks of 512,
// 512 and 456 frames take 512, 488 and 0 from the source.
bool stream (audiosource& source, int block, double tail, const processing& process, const destination& sink,
             const progressreport& progress, timing& took, juce::String& error)
{
    const int channels = source.channels();
    const juce::int64 input = source.frames();
    const juce::int64 total = input + (juce::int64) std::llround (tail * source.rate());
    juce::AudioBuffer<float> buffer (channels, block);

    // For the in-memory `run` this is the timing part of its result, so the output buffer sized
    // there is untouched.
    took = {};
    std::clock_t cpu = 0;
    int reported = 0;
    for (juce::int64 done = 0; done < total;)
    {
        const int n = (int) std::min<juce::int64> (block, total - done);
        const int fromsource = (int) juce::jlimit<juce::int64> (0, n, input - done);
        // The buffer still holds the last processed block; clearing it makes the frames past the
        // input's end silent.
        buffer.clear();
        if (fromsource > 0 && ! source.read (buffer, fromsource))
        {
            error = "the input could not be read after " + juce::String (done) + " frames";
            return false;
        }
        // Shares the buffer's memory, so processing is in place, and a short last block shows its
        // own frames alone.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        const std::clock_t start = std::clock();
        process (view);
        cpu += std::clock() - start;
        if (! sink (view, error))
            return false;
        done += n;

        // Whole tenths, so a block reports at most once. At 1480 frames in blocks of 512 the
        // tenths are 3, 6 and 10.
        const int tenth = (int) (10 * done / total);
        if (progress && tenth > reported)
        {
            reported = tenth;
            progress ((double) done / (double) total);
        }
    }
    took.frames = total;
    took.audioseconds = (double) total / source.rate();
    took.cpuseconds = (double) cpu / CLOCKS_PER_SEC;
    return true;
}

namespace
{
// A transport that plays from the start in 4/4 at one tempo, as a host's does when it renders a song.
class playinghead : public juce::AudioPlayHead
{
public:
    playinghead (double tempo, double samplerate) : bpm (tempo), rate (samplerate) {}

    // At 120 bpm and 48000 Hz, frame 120000 is 2.5 s or 5 beats: bar count 1, last bar start at
    // beat 4.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) frame / rate, beats = seconds * bpm / 60.0;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (frame);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (beats);
        info.setPpqPositionOfLastBarStart (4.0 * std::floor (beats / 4.0));
        info.setBarCount ((juce::int64) std::floor (beats / 4.0));
        info.setIsPlaying (true);
        return info;
    }

    // Advanced by `run` after each block, so during a block it is that block's first frame.
    juce::int64 frame = 0;

private:
    double bpm, rate;
};
} // namespace

bool run (juce::AudioProcessor& processor, audiosource& source, int block, double tail, const destination& sink,
          const progressreport& progress, timing& took, juce::String& error, double bpm, const cue& before)
{
    const int channels = source.channels();
    playinghead head (bpm, source.rate());
    processor.setPlayHead (&head);
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (channels, channels, source.rate(), block);
    processor.prepareToPlay (source.rate(), block);
    juce::MidiBuffer midi;
    const bool ran = stream (
        source, block, tail,
        [&] (juce::AudioBuffer<float>& view) {
            // Inside the timed step, so the cue's own work counts towards cpuseconds.
            if (before)
                before (head.frame);
            processor.processBlock (view, midi);
            head.frame += view.getNumSamples();
        },
        sink, progress, took, error);
    processor.releaseResources();
    // `head` lives on this stack frame, so the processor must let go of it before returning, after
    // a failed render too.
    processor.setPlayHead (nullptr);
    return ran;
}

result run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double rate, int block,
            double tail, const progressreport& progress, double bpm, const cue& before)
{
    buffersource source (input, rate);
    result r;
    // The tail is rounded as in `stream`, so the blocks fill the output exactly.
    r.output.setSize (input.getNumChannels(), input.getNumSamples() + (int) std::llround (tail * rate));
    int written = 0;
    juce::String error;
    run (
        processor, source, block, tail,
        [&] (const juce::AudioBuffer<float>& view, juce::String&) {
            for (int ch = 0; ch < view.getNumChannels(); ++ch)
                r.output.copyFrom (ch, written, view, ch, 0, view.getNumSamples());
            written += view.getNumSamples();
            return true;
        },
        progress, r, error, bpm, before);
    return r;
}
} // namespace render
