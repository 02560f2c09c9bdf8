/*
 * Supplies the audio for a render: a phrase synthesized in memory for the demo, otherwise the
 * opened input file. Drum and string voices are added into one cleared stereo buffer and draw from
 * one random generator, so the order of their calls changes the sound.
 */
#include "demo.h"

#include "wavfile.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

void stringpluck (juce::AudioBuffer<float>& out, double rate, double at, double hz, float level, float pan, juce::Random& noise)
{
    // The delay holds one period: 220 Hz at 48000 Hz gives 218.18, rounded to 218 samples.
    const int period = std::max (2, (int) std::lround (rate / hz));
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = noise.nextFloat() * 2.0f - 1.0f;
    const int start = (int) (at * rate);
    // Cut at the buffer's end; a start beyond it makes this negative, and the loop does not run.
    const int length = std::min ((int) (2.5 * rate), out.getNumSamples() - start);
    float previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const size_t k = (size_t) (i % period);
        const float s = line[k];
        // The two weights add up to 0.997, so even the lowest tones lose a little on each trip and
        // the note dies away.
        line[k] = 0.4985f * (s + previous);
        previous = s;
        // A pan of 0.4 gives gains of 0.6 left and 1.4 right.
        out.addSample (0, start + i, level * s * (1.0f - pan));
        out.addSample (1, start + i, level * s * (1.0f + pan));
    }
}

namespace
{
// A drum: a falling sine for the body and a short burst of noise for the skin.
void drum (juce::AudioBuffer<float>& out, double rate, double at, float level, juce::Random& noise)
{
    const int start = (int) (at * rate);
    const int length = std::min ((int) (0.6 * rate), out.getNumSamples() - start);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // The pitch falls from 158 Hz towards 48 Hz. Summing the phase step by step keeps the sine
        // free of jumps while it does.
        phase += 2.0 * pi * (48.0 + 110.0 * std::exp (-t * 30.0)) / rate;
        const double body = std::sin (phase) * std::exp (-t * 7.0);
        const double skin = (noise.nextFloat() * 2.0 - 1.0) * std::exp (-t * 45.0) * 0.35;
        const auto s = (float) (level * (body + skin));
        out.addSample (0, start + i, s);
        out.addSample (1, start + i, s);
    }
}
} // namespace

juce::AudioBuffer<float> demophrase (double rate)
{
    juce::AudioBuffer<float> out (2, (int) (8.0 * rate));
    out.clear();
    // The fixed seed makes the phrase the same on each run at a given rate.
    juce::Random noise (20261216);

    drum (out, rate, 0.0, 0.5f, noise);
    // A minor arpeggio, answered an octave lower.
    const double notes[][3] = { { 0.05, 220.00, -0.4 }, { 0.55, 261.63, 0.3 }, { 1.05, 329.63, -0.2 }, { 1.55, 440.00, 0.4 },
                                { 3.05, 392.00, -0.3 }, { 3.55, 329.63, 0.2 }, { 4.05, 293.66, -0.1 }, { 4.55, 110.00, 0.0 } };
    for (const auto& n : notes)
        stringpluck (out, rate, n[0], n[1], 0.3f, (float) n[2], noise);
    drum (out, rate, 4.05, 0.35f, noise);
    return out;
}

const char* const demosetting[][2] = {
    { "time", "711ms" }, { "feedback", "0.6" }, { "pitch", "7" }, { "lowpass", "2800hz" }, { "chew", "0.15" },
    { "pingpong", "0.35" }, { "pingpostfeedback", "post" }, { "modamp", "0.25" }, { "modfreq", "0.4hz" },
    { "reverse", "0.15" }, { "wet", "0.45" },
};
// Other files see the table without its size, so the count is taken here.
const int demosettingcount = (int) (sizeof (demosetting) / sizeof (demosetting[0]));

std::unique_ptr<audiosource> renderinput (const renderoptions& options, juce::String& error, juce::String& warning)
{
    if (options.demo())
        return std::make_unique<buffersource> (demophrase (options.rate), options.rate);
    auto file = wavreader::open (options.input, error);
    // Only a file that opened is compared; a null one goes back with `error` set by the reader.
    if (file != nullptr && file->claimedframes() > file->frames())
        warning = options.input.getFileName() + " is shorter than its header says: it claims "
                  + juce::String (file->claimedframes()) + " frames and holds " + juce::String (file->frames())
                  + "; rendering those";
    return file;
}
