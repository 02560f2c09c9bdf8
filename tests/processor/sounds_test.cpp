// The designed sounds: every file reads and names a sound of its own, each loads like a program switch and is
// undone in one step, and rendered from the demo phrase they are sound, and no two alike.
#include "state/sounds.h"
#include "demo.h"
#include "editorview.h"
#include "processor_fixture.h"
#include "render.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace
{
struct soundload : processorfixture, testing::Test
{
    std::array<float, presetvaluecount> program() const { return processor->model.current().values; }
};
} // namespace

TEST (sounds, every_file_reads_names_a_sound_of_its_own_and_survives_copy_and_paste)
{
    const juce::File folder (TWNDL_SOUNDS_DIR);
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*.sound");
    ASSERT_GE (files.size(), 40);
    const auto& library = sounds::library();
    EXPECT_EQ ((int) library.size(), files.size()) << "every file is built in";
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*").isEmpty()) << "each in a category's folder";
    for (size_t i = 1; i < library.size(); ++i)
        EXPECT_LE (library[i - 1].category, library[i].category) << "the library runs by category";

    std::set<juce::String> names;
    TWNDLAudioProcessor processor;
    for (const auto& file : files)
    {
        juce::String error;
        const auto s = sounds::parse (file.getFileNameWithoutExtension(), file.loadFileAsString(), error);
        ASSERT_TRUE (s.has_value()) << error;
        EXPECT_TRUE (names.insert (s->name.toLowerCase()).second) << "two sounds named " << s->name;
        EXPECT_FALSE (s->name.startsWithIgnoreCase ("Program")) << "no sound passes for one of the user's programs";
        EXPECT_LE (s->description.length(), 90) << s->name;
        EXPECT_TRUE (processor.is_valid_preset_string (s->preset, ',')) << s->name;
        EXPECT_EQ (sounds::find (s->name), sounds::find (file.getFileNameWithoutExtension())) << s->name;
        ASSERT_GE (sounds::find (s->name), 0) << s->name;
        const int category = sounds::categoryof (file.getParentDirectory().getFileName());
        EXPECT_GE (category, 0) << file.getFullPathName() << " lies outside the categories";
        EXPECT_EQ (library[(size_t) sounds::find (s->name)].category, category) << s->name;

        // Pasted into a program and copied back, the same text.
        processor.set_preset (s->preset, 3, ',', false);
        EXPECT_EQ (processor.get_preset (3, ','), s->preset) << s->name;
    }
}

TEST_F (soundload, a_sound_glides_in_like_a_program_and_one_undo_takes_it_back)
{
    // The glide runs on the processor's timer and the undo history is written from the parameter tree's: both run
    // in the message loop, as in a host.
    const auto run = [] (int ms) { editorview::pump (ms); };
    // Until the glide and the undo step after it are over (a busy machine runs timers late).
    const auto settle = [&p = *processor] {
        for (int waited = 0; waited < 5000 && (p.isTimerRunning() || p.glideclose.isTimerRunning()); waited += 10)
            editorview::pump (10);
    };
    auto& p = *processor;
    run (50);
    p.undomanager.clearUndoHistory();
    const int index = sounds::find ("Octave Fall");
    ASSERT_GE (index, 0);
    const auto& s = sounds::library()[(size_t) index];
    const auto before = program();
    const auto beforetext = p.get_preset (0, ',');
    EXPECT_EQ (p.model.loadedsound(), -1);

    ASSERT_TRUE (p.model.loadsound (index));
    EXPECT_TRUE (p.isTimerRunning()) << "the parameters glide";
    EXPECT_FLOAT_EQ (real ("pitch"), 0.0f) << "not at once";
    settle();
    EXPECT_FALSE (p.isTimerRunning());
    for (int i = 0; i < presetvaluecount; ++i)
        EXPECT_FLOAT_EQ (program()[(size_t) i], s.values[(size_t) i]) << "row " << i;
    EXPECT_FLOAT_EQ (real ("pitch"), -12.0f);
    EXPECT_EQ (p.model.loadedsound(), index) << "ticked in the menu";
    EXPECT_EQ (p.undomanager.getUndoDescription(), "Loaded sound Octave Fall");

    ASSERT_TRUE (p.undomanager.undo());
    run (100);
    EXPECT_EQ (p.get_preset (0, ','), beforetext) << "one undo leaves the program as it was";
    for (int i = 0; i < presetvaluecount; ++i)
        EXPECT_NEAR (program()[(size_t) i], before[(size_t) i], 1e-6f) << "row " << i;
    EXPECT_FLOAT_EQ (real ("pitch"), 0.0f);
    EXPECT_EQ (p.model.loadedsound(), -1);

    // Loaded again, the tick stays until a knob moves.
    ASSERT_TRUE (p.model.loadsound (index));
    settle();
    EXPECT_EQ (p.model.loadedsound(), index);
    set ("feedback", 0.2f);
    EXPECT_EQ (p.model.loadedsound(), -1);

    EXPECT_FALSE (p.model.loadsound (-1));
    EXPECT_FALSE (p.model.loadsound ((int) sounds::library().size()));
}

namespace
{
// A render's fingerprint: the loudness envelope of the sum and of the difference of the channels (dB in 50 ms
// frames) and the spectrum in sixteen bands an octave-third wide and more (dB, relative to its total).
struct fingerprint
{
    std::vector<double> mid, side, bands;

    explicit fingerprint (const juce::AudioBuffer<float>& audio, double rate)
    {
        const int frame = (int) (0.05 * rate);
        for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
        {
            double m = 0.0, s = 0.0;
            for (int i = start; i < start + frame; ++i)
            {
                const double l = audio.getSample (0, i), r = audio.getSample (1, i);
                m += (l + r) * (l + r);
                s += (l - r) * (l - r);
            }
            mid.push_back (10.0 * std::log10 (m / frame + 1e-10));
            side.push_back (10.0 * std::log10 (s / frame + 1e-10));
        }

        constexpr int order = 12, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<double> energy (16, 1e-12);
        std::vector<float> data (2 * size);
        for (int start = 0; start + size <= audio.getNumSamples(); start += audio.getNumSamples() / 24)
        {
            std::fill (data.begin(), data.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                data[(size_t) i] = 0.5f * (audio.getSample (0, start + i) + audio.getSample (1, start + i))
                                   * (0.5f - 0.5f * std::cos (6.2831853f * (float) i / (float) size));
            fft.performFrequencyOnlyForwardTransform (data.data());
            for (int bin = 1; bin < size / 2; ++bin)
            {
                const double hz = bin * rate / size;
                const int band = (int) std::floor (std::log (hz / 60.0) / std::log (18000.0 / 60.0) * 16.0);
                if (band >= 0 && band < 16)
                    energy[(size_t) band] += (double) data[(size_t) bin] * data[(size_t) bin];
            }
        }
        double total = 0.0;
        for (const double e : energy)
            total += e;
        for (const double e : energy)
            bands.push_back (10.0 * std::log10 (e / total));
    }

    static double meandifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        double sum = 0.0;
        const size_t n = std::min (a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
            sum += std::abs (a[i] - b[i]);
        return n > 0 ? sum / (double) n : 0.0;
    }

    double distance (const fingerprint& other) const
    {
        return meandifference (mid, other.mid) + 0.5 * meandifference (side, other.side)
               + meandifference (bands, other.bands);
    }
};
} // namespace

TEST (sounds, each_renders_the_demo_sound_and_no_two_alike)
{
    constexpr double rate = 48000.0;
    const auto phrase = demophrase (rate);
    std::vector<fingerprint> prints;
    const auto& library = sounds::library();
    for (const auto& s : library)
    {
        TWNDLAudioProcessor processor;
        processor.set_preset (s.preset, 0, ',', false);
        const auto rendered = render::run (processor, phrase, rate, 512, 6.0, {});
        const auto& out = rendered.output;
        float peak = 0.0f;
        bool finite = true;
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                finite = finite && std::isfinite (out.getSample (c, i));
                peak = std::max (peak, std::abs (out.getSample (c, i)));
            }
        EXPECT_TRUE (finite) << s.name;
        EXPECT_LT (peak, 1.0f) << s.name;
        prints.emplace_back (out, rate);
    }
    // A small change of one knob (wet, feedback or lowpass by a tenth) moves a render by less than half a unit.
    double closest = 1e9;
    juce::String pair;
    for (size_t a = 0; a < prints.size(); ++a)
        for (size_t b = a + 1; b < prints.size(); ++b)
        {
            const double d = prints[a].distance (prints[b]);
            if (d < closest)
            {
                closest = d;
                pair = library[a].name + " and " + library[b].name;
            }
            EXPECT_GT (d, 1.0) << library[a].name << " and " << library[b].name;
        }
    std::printf ("closest two sounds: %s, %.2f apart\n", pair.toRawUTF8(), closest);
}
