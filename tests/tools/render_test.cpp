// The offline renderer: its command line, its WAV files, the demo, and a render end to end.
#include "demo.h"
#include "render.h"
#include "renderoptions.h"
#include "wavfile.h"
#include "processor/processor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct scratchfolder
{
    juce::File folder = juce::File::createTempFile ("twndl-render");
    scratchfolder() { folder.createDirectory(); }
    ~scratchfolder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
};

std::optional<renderoptions> parse (std::vector<std::string> args, juce::String& error)
{
    return parserenderoptions (args, error);
}
} // namespace

TEST (render, command_lines)
{
    scratchfolder dir;
    const auto in = dir / "in.wav";
    juce::String error;
    juce::AudioBuffer<float> tone (2, 100);
    tone.clear();
    ASSERT_TRUE (writewav (in, tone, 44100, error)) << error;

    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };

    auto o = parse ({ "--set", "time=500ms", "--set", "pitch = 7", "--block", "256", "--tail", "1.5", path (in), path (dir / "out.wav") }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_EQ (o->input, in);
    EXPECT_EQ (o->block, 256);
    EXPECT_EQ (o->tail, 1.5);
    ASSERT_EQ (o->set.size(), 2u);
    EXPECT_EQ (o->set[1].first, "pitch");
    EXPECT_EQ (o->set[1].second, "7");
    EXPECT_FALSE (o->demo());

    o = parse ({ path (dir / "demo.wav") }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_TRUE (o->demo());
    EXPECT_EQ (o->tail, 6.0) << "the demo rings out";

    o = parse ({ "--preset", "1,0.5,0,0,0,0,1,0,0,0,0,0,0.5,", "--rate", "44100", path (dir / "demo.wav") }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_EQ (*o->preset, "1,0.5,0,0,0,0,1,0,0,0,0,0,0.5,");
    EXPECT_EQ (o->rate, 44100.0);

    struct badcase
    {
        std::vector<std::string> args;
        const char* says;
    };
    const badcase bad[] = {
        { {}, "output" },
        { { "--block", "0", "out.wav" }, "--block" },
        { { "--block", "1.5", "out.wav" }, "--block" },
        { { "--block", "many", "out.wav" }, "--block" },
        { { "--tail", "-1", "out.wav" }, "--tail" },
        { { "--tail", "nan", "out.wav" }, "--tail" },
        { { "--rate", "100", "out.wav" }, "--rate" },
        { { "--set", "time", "out.wav" }, "ID=TEXT" },
        { { "--set", "=5", "out.wav" }, "ID=TEXT" },
        { { "--set" }, "needs a value" },
        { { "--bogus", "out.wav" }, "unknown option" },
        { { "a.wav", "b.wav", "c.wav" }, "too many" },
        { { path (dir / "missing.wav"), "out.wav" }, "no such input" },
        { { path (in), path (in) }, "overwrite the input" },
        { { path (in), path (dir.folder) + "/./in.wav" }, "overwrite the input" },
        { { path (dir.folder) }, "folder" },
    };
    for (const auto& b : bad)
    {
        error = {};
        EXPECT_FALSE (parse (b.args, error)) << b.says;
        EXPECT_TRUE (error.contains (b.says)) << "'" << error << "' should mention " << b.says;
    }
}

TEST (render, wav_files_keep_channels_rate_and_samples)
{
    scratchfolder dir;
    juce::String error;
    for (const int channels : { 1, 3, 16 })
    {
        juce::AudioBuffer<float> b (channels, 1000);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 1000; ++i)
                b.setSample (ch, i, std::sin (0.01f * (float) (i * (ch + 1))));
        const auto file = dir / "x.wav";
        ASSERT_TRUE (writewav (file, b, 88200.0, error)) << error;
        const auto back = readwav (file, error);
        ASSERT_TRUE (back) << error;
        EXPECT_EQ (back->rate, 88200.0);
        ASSERT_EQ (back->samples.getNumChannels(), channels);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (back->samples.getSample (ch, i), b.getSample (ch, i)) << "32-bit float, bit for bit";
    }
    (dir / "notwav.wav").replaceWithText ("hello");
    EXPECT_FALSE (readwav (dir / "notwav.wav", error));
    EXPECT_TRUE (error.contains ("not a WAV"));
}

TEST (render, demo_phrase_and_setting)
{
    const auto demo = demophrase (48000.0);
    EXPECT_EQ (demo.getNumChannels(), 2);
    EXPECT_EQ (demo.getNumSamples(), 8 * 48000);
    EXPECT_LT (demo.getMagnitude (0, demo.getNumSamples()), 1.0f);
    EXPECT_GT (demo.getRMSLevel (0, 0, 48000), 0.02f);

    // Every part of the demo's setting names a parameter and is read as meant.
    TWNDLAudioProcessor p;
    std::vector<std::pair<juce::String, juce::String>> setting;
    for (int i = 0; i < demosettingcount; ++i)
        setting.emplace_back (demosetting[i][0], demosetting[i][1]);
    juce::String error;
    ASSERT_TRUE (render::setparameters (p, setting, error)) << error;
    EXPECT_EQ (p.paramtree.getParameter ("pitch")->getCurrentValueAsText(), "7 semitones");
    EXPECT_EQ (p.paramtree.getParameter ("time")->getCurrentValueAsText(), "711ms");

    EXPECT_FALSE (render::setparameters (p, { { "tempo", "1" } }, error));
    EXPECT_TRUE (error.contains ("no parameter 'tempo'"));
}

TEST (render, runs_a_signal_with_its_tail)
{
    TWNDLAudioProcessor p;
    juce::String error;
    ASSERT_TRUE (render::setparameters (p, { { "time", "100ms" }, { "wet", "1" }, { "feedback", "0" }, { "lowpass", "off" },
                                            { "modamp", "0" }, { "oversampling", "off" } },
                                        error));
    juce::AudioBuffer<float> click (3, 1000);
    click.clear();
    for (int ch = 0; ch < 3; ++ch)
        click.setSample (ch, 0, 1.0f);
    int reports = 0;
    const auto r = render::run (p, click, 44100.0, 64, 0.5, [&] (double) { ++reports; });
    EXPECT_EQ (r.output.getNumChannels(), 3);
    EXPECT_EQ (r.output.getNumSamples(), 1000 + 22050);
    EXPECT_NEAR (r.output.getSample (2, 4410), 1.0f, 0.01f) << "the repeat lands in the tail";
    EXPECT_EQ (reports, 10);
    EXPECT_GT (r.audioseconds, 0.5);
    EXPECT_TRUE (p.isNonRealtime());
}
