/*
 * Draws the sound library as one picture: tiles under category headings, each a spectrogram of six
 * seconds of a sound's output with the levels of its two sides drawn over it. The two public
 * drawing functions differ only in the input they hand to drawof, which lays out the page, renders
 * the input through a new processor for each sound and passes the result to tile. The pluck's
 * noise has a fixed seed, so its input repeats from run to run, which helps difference compare a
 * new picture with a stored one.
 */
#include "sheet.h"

#include "demo.h"
#include "processor/processor.h"
#include "state/sounds.h"
#include "render.h"
#include "soundmeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace sheet
{
namespace
{
constexpr double rate = 48000.0, seconds = 6.0;
constexpr int tilewidth = 240, tileheight = 96, titleheight = 20, gap = 12, margin = 18, perrow = 5, heading = 34;
constexpr double lowest = 50.0, highest = 16000.0;
const juce::Colour paper (0xff15171c), ink (0xffe8e4da), faint (0xff8a8f99), left (0xffe0483c), right (0xff58c85a);

// The pluck every tile shows: a G string's note, plucked once and damped within a second, the same on both sides.
juce::AudioBuffer<float> plucked()
{
    juce::AudioBuffer<float> in (2, (int) (seconds * rate));
    in.clear();
    juce::Random noise (17);
    stringpluck (in, rate, 0.05, 196.0, 0.5f, 0.0f, noise);
    // The extra decay has a time constant of 0.2 s: after one second the factor is exp (-5), about
    // 43 dB down.
    for (int i = 0; i < in.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            in.setSample (c, i, in.getSample (c, i) * (float) std::exp (-i / (0.2 * rate)));
    return in;
}

// Dark to bright through blue, red and orange, by the level in 0..1.
juce::Colour heat (double v)
{
    static const juce::Colour stops[] = { juce::Colour (0xff15171c), juce::Colour (0xff2a1f5c), juce::Colour (0xff8c2a6e),
                                          juce::Colour (0xffe0583a), juce::Colour (0xfff6c45a), juce::Colour (0xfffff6d8) };
    // Six stops leave five stretches, so 0.5 becomes 2.5, halfway from the third stop to the
    // fourth. At 1.0 the index is held at 4, or stops[i + 1] would lie past the end.
    v = std::clamp (v, 0.0, 1.0) * (double) (std::size (stops) - 1);
    const int i = std::min ((int) v, (int) std::size (stops) - 2);
    return stops[i].interpolatedWith (stops[i + 1], (float) (v - i));
}

void tile (juce::Graphics& g, const juce::AudioBuffer<float>& out, int x0, int y0)
{
    // Six seconds over 240 columns make a hop of 1200 samples (25 ms). The window of 2048 is
    // longer, so neighbouring columns overlap. The transform works in place and needs twice its
    // size as room.
    constexpr int order = 11, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size);
    const int hop = out.getNumSamples() / tilewidth;
    std::vector<float> peakleft (tilewidth), peakright (tilewidth);
    juce::Image picture (juce::Image::RGB, tilewidth, tileheight, false);
    // Each row the loudest bin of its stretch of the log-frequency axis, low notes at the foot.
    std::array<int, tileheight> from {}, to {};
    for (int y = 0; y < tileheight; ++y)
    {
        // Equal steps in pitch: row 0 starts at 16000 Hz, row 48 at about 894 Hz, and the foot of
        // the last row is 50 Hz.
        const auto frequency = [] (double row) { return highest * std::pow (lowest / highest, row / tileheight); };
        // A bin is 23.4 Hz wide, so 50 Hz falls in bin 2. The floor of 1 would keep DC out if the
        // range were taken lower.
        from[(size_t) y] = std::max (1, (int) (frequency (y + 1) * size / rate));
        to[(size_t) y] = std::max (from[(size_t) y], (int) (frequency (y) * size / rate));
    }
    for (int x = 0; x < tilewidth; ++x)
    {
        const int start = x * hop;
        // The last transform left its magnitudes here. Clearing also pads the windows that run
        // past the end of the render.
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < size && start + i < out.getNumSamples(); ++i)
            data[(size_t) i] = 0.5f * (out.getSample (0, start + i) + out.getSample (1, start + i))
                               * (float) (0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * i / size));
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (int y = 0; y < tileheight; ++y)
        {
            float loudest = 0.0f;
            for (int bin = from[(size_t) y]; bin <= to[(size_t) y]; ++bin)
                loudest = std::max (loudest, data[(size_t) bin]);
            // A full-scale sine under this Hann window peaks at a quarter of the size, which
            // therefore reads 0 dB. The tiny addend keeps the logarithm finite in silence.
            const double db = 20.0 * std::log10 (loudest / (0.25 * size) + 1e-12);
            // -84 dB is the darkest colour, -45 dB the middle and -6 dB the brightest.
            picture.setPixelAt (x, y, heat ((db + 84.0) / 78.0));
        }
        for (int i = start; i < std::min (start + hop, out.getNumSamples()); ++i)
        {
            peakleft[(size_t) x] = std::max (peakleft[(size_t) x], std::abs (out.getSample (0, i)));
            peakright[(size_t) x] = std::max (peakright[(size_t) x], std::abs (out.getSample (1, i)));
        }
    }
    g.drawImageAt (picture, x0, y0);

    // The level of each side, 0 to -60 dB from the top to the foot.
    for (const auto& [peaks, colour] : { std::pair { &peakleft, left }, std::pair { &peakright, right } })
    {
        juce::Path line;
        for (int x = 0; x < tilewidth; ++x)
        {
            const double db = std::max (-60.0, 20.0 * std::log10 ((*peaks)[(size_t) x] + 1e-9));
            const auto y = (float) (y0 + (-db / 60.0) * (tileheight - 2) + 1);
            if (x == 0)
                line.startNewSubPath ((float) x0, y);
            else
                line.lineTo ((float) (x0 + x), y);
        }
        g.setColour (colour.withAlpha (0.85f));
        g.strokePath (line, juce::PathStrokeType (1.2f));
    }
    g.setColour (faint.withAlpha (0.5f));
    g.drawRect (x0 - 1, y0 - 1, tilewidth + 2, tileheight + 2);
    // A tick at every second along the foot.
    for (int second = 1; second < (int) seconds; ++second)
    {
        const int x = x0 + (int) std::lround (second * tilewidth / seconds);
        g.drawVerticalLine (x, (float) (y0 + tileheight - 4), (float) (y0 + tileheight));
    }
}
} // namespace

// The image needs its height before anything is drawn, so a first pass counts the rows. The
// drawing pass must move y by the same amounts, or tiles run off the foot.
static juce::Image drawof (const artwork::Typefaces& faces, const juce::AudioBuffer<float>& input)
{
    const auto& all = sounds::library();
    int rows = 0;
    for (int c = 0; c < (int) std::size (sounds::categories); ++c)
    {
        const auto n = std::count_if (all.begin(), all.end(), [c] (const sound& s) { return s.category == c; });
        // Rounded up: 5 sounds take one row, 6 take two.
        rows += (int) (n + perrow - 1) / perrow;
    }
    const int width = 2 * margin + perrow * tilewidth + (perrow - 1) * gap;
    const int height = 2 * margin + (int) std::size (sounds::categories) * heading + rows * (titleheight + tileheight + gap);
    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (paper);

    int y = margin;
    for (int c = 0; c < (int) std::size (sounds::categories); ++c)
    {
        g.setColour (ink);
        g.setFont (artwork::fontWithCapHeight (faces.bold, 15.0f));
        g.drawText (juce::String (sounds::categories[c].name).toUpperCase(), margin, y + 6, width - 2 * margin,
                    heading - 10, juce::Justification::bottomLeft);
        y += heading;
        int column = 0;
        for (const auto& s : all)
        {
            if (s.category != c)
                continue;
            const int x = margin + column * (tilewidth + gap);
            g.setColour (ink);
            g.setFont (artwork::fontWithCapHeight (faces.semibold, 10.0f));
            g.drawText (s.name, x, y, tilewidth, titleheight - 5, juce::Justification::bottomLeft);

            // A new processor for each sound, so that no echo of the one before carries over.
            TWNDLAudioProcessor processor;
            processor.set_preset (s.preset, processor.getCurrentProgram(), ',', false);
            // The time left after the input fills up the six seconds that the ticks in tile
            // assume: 0 for the pluck, whose buffer is already that long, and 4 for an input of
            // two seconds.
            tile (g, render::run (processor, input, rate, 512, seconds - input.getNumSamples() / rate, {}).output, x,
                  y + titleheight);

            if (++column == perrow)
            {
                column = 0;
                y += titleheight + tileheight + gap;
            }
        }
        // A full last row has already moved y and set column to 0; only a part-filled one still
        // has to.
        if (column > 0)
            y += titleheight + tileheight + gap;
    }
    return sheet;
}

juce::Image draw (const artwork::Typefaces& faces)
{
    return drawof (faces, plucked());
}

juce::Image drawchord (const artwork::Typefaces& faces)
{
    // The chord is made at soundmeasure's own rate, which must equal the one here, as a buffer
    // does not carry its rate.
    return drawof (faces, soundmeasure::chord());
}

double difference (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // Small rounding differences are let through: 100 against 102 counts as the same, 100
            // against 103 does not.
            if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                || std::abs (p.getBlue() - q.getBlue()) > 2)
                ++differing;
        }
    return (double) differing / (a.getWidth() * a.getHeight());
}
} // namespace sheet
