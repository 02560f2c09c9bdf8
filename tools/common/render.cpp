#include "render.h"

#include <ctime>

namespace render
{
bool setparameters (juce::AudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& texts,
                    juce::String& error)
{
    for (const auto& [id, text] : texts)
    {
        juce::HostedAudioProcessorParameter* found = nullptr;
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
        found->setValueNotifyingHost (found->getValueForText (text));
    }
    return true;
}

result run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double rate, int block,
            double tail, const std::function<void (double)>& progress)
{
    const int channels = input.getNumChannels();
    const int total = input.getNumSamples() + (int) std::lround (tail * rate);

    result r;
    r.output.setSize (channels, total);
    r.output.clear();
    for (int ch = 0; ch < channels; ++ch)
        r.output.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (channels, channels, rate, block);
    processor.prepareToPlay (rate, block);

    juce::MidiBuffer midi;
    int reported = 0;
    const std::clock_t start = std::clock();
    for (int done = 0; done < total; done += block)
    {
        const int n = std::min (block, total - done);
        juce::AudioBuffer<float> view (r.output.getArrayOfWritePointers(), channels, done, n);
        processor.processBlock (view, midi);
        const int tenth = (int) (10.0 * (done + n) / total);
        if (progress && tenth > reported)
        {
            reported = tenth;
            progress ((double) (done + n) / total);
        }
    }
    r.cpuseconds = (double) (std::clock() - start) / CLOCKS_PER_SEC;
    r.audioseconds = total / rate;
    processor.releaseResources();
    return r;
}
} // namespace render
