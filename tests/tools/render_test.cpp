// The offline renderer: its command line, its WAV files, the demo, and a render end to end.
#include "demo.h"
#include "presetcheck.h"
#include "render.h"
#include "renderoptions.h"
#include "scratchfolder.h"
#include "shortwav.h"
#include "wavfile.h"
#include "processor/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The command line read, and its files checked, as the tools do before they render.
std::optional<renderoptions> parse (std::vector<std::string> args, juce::String& error)
{
    auto options = parserenderoptions (args, error);
    // A request for help skips the file check, so it succeeds whatever paths stand beside it.
    // Otherwise both steps must pass, and the one that fails leaves its reason in error.
    if (options && ! options->help && ! checkrenderfiles (*options, error))
        return std::nullopt;
    return options;
}
} // namespace

TEST (render, command_lines)
{
    scratchfolder dir;
    const auto in = dir / "in.wav";
    juce::String error;
    juce::AudioBuffer<float> tone (2, 100);
    tone.clear();
    // The input has to be on disk before any command line is read, because parse checks the files
    // too. The --force case and several of the refusals below also rely on this file being there.
    ASSERT_TRUE (writewav (in, tone, 44100, error)) << error;

    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };

    // Two paths are input then output. The second --set has spaces around its equals sign, and the
    // checks below expect them trimmed from both sides: "pitch" and "7".
    auto o = parse ({ "--set", "time=500ms", "--set", "pitch = 7", "--block", "256", "--tail", "1.5", path (in), path (dir / "out.wav") }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_EQ (o->input, in);
    EXPECT_EQ (o->block, 256);
    EXPECT_EQ (o->tail, 1.5);
    ASSERT_EQ (o->set.size(), 2u);
    EXPECT_EQ (o->set[1].first, "pitch");
    EXPECT_EQ (o->set[1].second, "7");
    EXPECT_FALSE (o->demo());

    // A single path is the output, and with no input named the demo is what gets rendered. No
    // --tail is given here, so the 6 seconds checked below are the default for the demo.
    o = parse ({ path (dir / "demo.wav") }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_TRUE (o->demo());
    EXPECT_EQ (o->tail, 6.0) << "the demo rings out";

    // The lone path is a file that exists. The last of the bad cases below is the same command
    // line without --force, and it must be refused.
    o = parse ({ "--force", path (in) }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_TRUE (o->demo() && o->force) << "the demo replaces a file when told to";

    o = parse ({ "--preset", "1,0.5,0,0,0,0,1,0,0,0,0,0,0.5,", "--rate", "44100", path (dir / "demo.wav") }, error);
    ASSERT_TRUE (o) << error;
    EXPECT_EQ (*o->preset, "1,0.5,0,0,0,0,1,0,0,0,0,0,0.5,");
    EXPECT_EQ (o->rate, 44100.0);

    struct badcase
    {
        std::vector<std::string> args;
        const char* says;
    };
    // Each entry pairs a command line with a piece of the message it must give. The two "overwrite
    // the input" cases name an output that exists, yet the message has to speak of the input. The
    // second spells the same file with "/./", so comparing the paths as typed would not catch it.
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
        { { path (dir.folder), "out.wav" }, "is a folder, not a WAV file" },
        { { path (in) }, "exists: add --force" },
    };
    for (const auto& b : bad)
    {
        // Cleared for each case, so that a message left by the one before cannot satisfy the
        // check.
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
        // Channel ch runs at ch + 1 times the speed of the first: sample 100 is sin (1.0) on
        // channel 0 and sin (2.0) on channel 1. Channels swapped or merged in the file would
        // therefore show up as wrong samples.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 1000; ++i)
                b.setSample (ch, i, std::sin (0.01f * (float) (i * (ch + 1))));
        // The same name serves every round, so the later rounds also write over an existing WAV
        // with a different channel count.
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
    // The name ends in .wav but the content is plain text, so the refusal has to come from looking
    // at the bytes.
    EXPECT_FALSE (readwav (dir / "notwav.wav", error));
    EXPECT_TRUE (error.contains ("not a WAV"));
}

TEST (render, wav_files_are_as_long_as_the_frames_they_hold)
{
    // A header that claims more than the file holds counts for no more than the file holds.
    scratchfolder dir;
    struct wavcase
    {
        const char* name;
        // What the data chunk's size field says, in bytes. A frame is two channels of 4-byte
        // floats, 8 bytes, so 1000 frames are honestly 8000 bytes and the hundredfold case claims
        // 800000.
        juce::uint32 claimedbytes;
        // The claim in whole frames. 0xFFFFFFFF / 8 rounds down to 536870911.
        juce::int64 claimedframes;
    };
    constexpr int frames = 1000;
    const wavcase cases[] = {
        { "honest.wav", frames * 8, frames },
        { "unfinished.wav", 0xFFFFFFFF, 0xFFFFFFFF / 8 },
        { "hundredfold.wav", 100 * frames * 8, 100 * frames },
    };
    for (const auto& c : cases)
    {
        // Only the size field differs between the cases: the helper writes a complete WAV and then
        // patches the four bytes after the "data" tag.
        const auto file = writeshortwav (dir / c.name, frames, c.claimedbytes);
        ASSERT_TRUE (file) << c.name;
        juce::String error;
        auto reader = wavreader::open (*file, error);
        ASSERT_NE (reader, nullptr) << error;
        EXPECT_EQ (reader->claimedframes(), c.claimedframes) << c.name;
        EXPECT_EQ (reader->frames(), frames) << c.name;

        // Reading 999 frames and then 1 brings the second read to the last frame, and it lands at
        // the start of the block. The ramp there is 1000 / 1000, so 1 on the left and -1 on the
        // right. The third read must fail even where the header claims more.
        juce::AudioBuffer<float> block (2, frames + 1);
        ASSERT_TRUE (reader->read (block, frames - 1)) << c.name;
        ASSERT_TRUE (reader->read (block, 1)) << c.name;
        EXPECT_EQ (block.getSample (0, 0), 1.0f) << c.name << ": the last frame the file holds";
        EXPECT_EQ (block.getSample (1, 0), -1.0f) << c.name;
        EXPECT_FALSE (reader->read (block, 1)) << c.name << ": nothing beyond it";
    }
}

TEST (render, a_wav_is_read_as_far_as_its_chunks_hold_audio_and_refused_where_they_hold_none)
{
    // Chunks laid out by hand: a 16-bit stereo format, eight frames of audio, and a text chunk of odd length.
    const auto u32 = [] (juce::uint32 v) { return std::string { (char) (v & 0xff), (char) (v >> 8 & 0xff), (char) (v >> 16 & 0xff), (char) (v >> 24) }; };
    // WAV fields are little-endian, low byte first: 1000 is 0x03E8 and is written as E8 03.
    const auto u16 = [] (int v) { return std::string { (char) (v & 0xff), (char) (v >> 8 & 0xff) }; };
    // The fields in order: a chunk size of 16, format 1 (PCM), two channels, the rate, bytes per
    // second, 4 bytes per frame and 16 bits per sample. The derived ones must agree with the
    // others: 48000 * 4 is 192000.
    const std::string fmt = "fmt " + u32 (16) + u16 (1) + u16 (2) + u32 (48000) + u32 (48000 * 4) + u16 (4) + u16 (16);
    std::string samples;
    // Sixteen values from 1000 to 16000, left and right in turn, make eight frames of 4 bytes. The
    // last, 16000, is the right channel of frame 7.
    for (int i = 0; i < 16; ++i)
        samples += u16 (1000 * (i + 1));
    const std::string data = "data" + u32 ((juce::uint32) samples.size()) + samples;
    // RIFF chunks start on even offsets, so three bytes of content need a pad byte that the size
    // does not count. It is left out here for the layouts to add or omit. Without it, a reader
    // that skips one loses the "d" of "data" and is out of step from there on.
    const std::string odd = "LIST" + u32 (3) + "abc";
    // An honest RIFF size counts "WAVE" and the chunks but not its own 8-byte header: 4 + 24 + 40
    // = 68 for the plain layout. Passing a size writes a false one. With 12 it covers "WAVE" and
    // just the format chunk's own header, yet the audio must still be read.
    const auto riff = [&] (const std::string& chunks, std::optional<juce::uint32> size = {}) {
        return "RIFF" + u32 (size.value_or ((juce::uint32) chunks.size() + 4)) + "WAVE" + chunks;
    };
    struct layout
    {
        const char* what;
        std::string bytes;
        int frames; // -1: refused
        const char* says;
    };
    const layout layouts[] = {
        { "plain", riff (fmt + data), 8, "" },
        { "an odd chunk with its pad byte", riff (fmt + odd + std::string (1, '\0') + data), 8, "" },
        { "a RIFF size of 0", riff (fmt + data, 0u), 8, "" },
        { "a RIFF size that ends inside the format", riff (fmt + data, 12u), 8, "" },
        { "its audio before its format", riff (data + fmt), -1, "audio before its format" },
        { "an odd chunk without its pad byte", riff (fmt + odd + data), -1, "damaged" },
        { "a chunk running past the end", riff (fmt + "LIST" + u32 (1000) + "abcd"), -1, "runs past the end" },
        { "no audio at all", riff (fmt), -1, "holds no audio" },
    };
    scratchfolder dir;
    for (const auto& l : layouts)
    {
        const auto file = dir / "in.wav";
        ASSERT_TRUE (file.replaceWithData (l.bytes.data(), l.bytes.size()));
        juce::String error;
        const auto read = readwav (file, error);
        if (l.frames < 0)
        {
            EXPECT_FALSE (read) << l.what;
            EXPECT_TRUE (error.contains (l.says)) << l.what << ": " << error;
            continue;
        }
        ASSERT_TRUE (read) << l.what << ": " << error;
        ASSERT_EQ (read->samples.getNumSamples(), l.frames) << l.what;
        // The last sample of the file, 16000 / 32768 or about 0.488. It comes out right only if
        // the audio starts at the correct byte and the channels are taken apart in the right
        // order.
        EXPECT_NEAR (read->samples.getSample (1, 7), 16000.0f / 32768.0f, 1e-6f) << l.what;
    }
}

TEST (render, output_goes_only_to_a_new_path_or_a_regular_file)
{
    scratchfolder dir;
    juce::AudioBuffer<float> block (1, 100);
    block.clear();
    const auto kept = dir / "kept.wav";
    kept.replaceWithText ("old");
    const auto pipe = dir / "pipe";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // The target is stored as given. A bare name such as "kept.wav" is resolved from the folder
    // the link is in, so it works without a full path.
    const auto link = [&] (const char* name, const juce::String& to) {
        const auto l = dir / name;
        EXPECT_EQ (symlink (to.toRawUTF8(), l.getFullPathName().toRawUTF8()), 0);
        return l;
    };
    const auto tofile = link ("tofile.wav", "kept.wav");
    const auto tonothing = link ("tonothing.wav", (dir / "new.wav").getFullPathName());
    const auto topipe = link ("topipe.wav", "pipe");
    // A link to a link: tolink.wav leads to tofile.wav and that to kept.wav, so following a single
    // step would not reach the real file.
    const auto tolink = link ("tolink.wav", "tofile.wav");

    juce::String error;
    // A pipe, or a link to one, is refused and stays as it is (its reader would wait for ever).
    for (const auto& refused : { pipe, topipe })
    {
        error.clear();
        EXPECT_EQ (wavwriter::open (refused, 1, 48000.0, error), nullptr) << refused.getFileName();
        EXPECT_TRUE (error.contains ("is a pipe, not a file")) << error;
        struct stat st {};
        // lstat does not follow links, so this looks at what stands at the pipe's own path, also
        // in the round that opened it through topipe.wav.
        ASSERT_EQ (lstat (pipe.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_TRUE (S_ISFIFO (st.st_mode));
    }
    // A link is written through: the file it names gets the WAV, and the link stays a link.
    for (const auto& through : { tofile, tolink, tonothing })
    {
        ASSERT_TRUE (writewav (through, block, 48000.0, error)) << through.getFileName() << ": " << error;
        // Moving a finished file onto the link's own path would replace the link. The destination
        // has to be resolved first for this to hold.
        EXPECT_TRUE (through.isSymbolicLink()) << through.getFileName();
        ASSERT_TRUE (readwav (through, error)) << error;
    }
    EXPECT_TRUE (readwav (kept, error)) << "the file the links name holds the WAV";
    EXPECT_TRUE ((dir / "new.wav").existsAsFile()) << "a link to nothing makes the file it names";
    // The seven are kept.wav, the pipe, the four links and new.wav, which was made through
    // tonothing.wav. A temporary file left behind would make eight.
    EXPECT_EQ (dir.entries(), 7) << "nothing left beside them";

    // The tools refuse it before they render.
    auto options = parserenderoptions ({ "--force", pipe.getFullPathName().toStdString() }, error);
    // Reading the options succeeds, as the pipe is found only by the file check. --force does not
    // get past it.
    ASSERT_TRUE (options) << error;
    EXPECT_FALSE (checkrenderfiles (*options, error));
    EXPECT_TRUE (error.contains ("is a pipe")) << error;
}

TEST (render, a_wav_reaches_its_destination_whole_or_not_at_all)
{
    scratchfolder dir;
    const auto out = dir / "out.wav";
    out.replaceWithText ("the old output");
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::String error;

    // Abandoned half way, as a render that fails is: the old file stays, and nothing else is left.
    {
        // The writer is destroyed at the end of this block without a call to finish, which is how
        // a render that fails leaves it.
        auto writer = wavwriter::open (out, 2, 48000.0, error);
        ASSERT_NE (writer, nullptr) << error;
        ASSERT_TRUE (writer->write (block, error)) << error;
        EXPECT_EQ (out.loadFileAsString(), "the old output") << "nothing is written in the destination's place";
    }
    EXPECT_EQ (out.loadFileAsString(), "the old output");
    EXPECT_EQ (dir.entries(), 1) << "no part-written file, hidden or not";

    // Finished: the whole WAV, with the old file's permissions.
    ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0640), 0);
    {
        auto writer = wavwriter::open (out, 2, 48000.0, error);
        ASSERT_NE (writer, nullptr) << error;
        // The calls depend on each other, so && stops at the first that fails and error keeps its
        // message. Only finish puts the WAV in the destination's place. Two blocks of 256 give the
        // 512 samples checked below.
        ASSERT_TRUE (writer->write (block, error) && writer->write (block, error) && writer->finish (error)) << error;
    }
    const auto back = readwav (out, error);
    ASSERT_TRUE (back) << error;
    EXPECT_EQ (back->samples.getNumSamples(), 512);
    struct stat st {};
    ASSERT_EQ (stat (out.getFullPathName().toRawUTF8(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ (st.st_mode & 0777, 0640u);
    EXPECT_EQ (dir.entries(), 1);
}

TEST (render, a_preset_text_that_does_not_read_is_described)
{
    TWNDLAudioProcessor p;
    // Thirteen numbers, each followed by a comma: the version, then values 1 to 12. The messages
    // below count the same way, so "value 1" is the second number in the text. An empty answer
    // from presetproblem means the text reads.
    const juce::String good = "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,";
    EXPECT_EQ (presetproblem (p, good), "");
    EXPECT_EQ (presetproblem (p, "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,7,"), "") << "more values than read are let be";

    struct badcase
    {
        juce::String text;
        const char* says;
    };
    const badcase bad[] = {
        { "", "the preset text is empty" },
        { "1,0.5,", "stops after 2 of its 13 numbers" },
        { "1,abc,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", "value 1 ('abc') is not a number" },
        { "1,0.32,0.5x,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", "value 2 ('0.5x') is not a number" },
        { "1,0.32,,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", "value 2 is empty" },
        { ",0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", "the version (the first number) is empty" },
        { "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,1e99,", "value 12 ('1e99') is out of range" },
        { "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4", "must end with a comma" },
    };
    for (const auto& b : bad)
        EXPECT_TRUE (presetproblem (p, b.text).contains (b.says))
            << "'" << b.text << "' gives '" << presetproblem (p, b.text) << "', not '" << b.says << "'";
}

TEST (render, demo_phrase_and_setting)
{
    const auto demo = demophrase (48000.0);
    EXPECT_EQ (demo.getNumChannels(), 2);
    EXPECT_EQ (demo.getNumSamples(), 8 * 48000);
    EXPECT_LT (demo.getMagnitude (0, demo.getNumSamples()), 1.0f);
    // The first second of the left channel must be audible, since a silent phrase would pass the
    // checks above.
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
    // Set for a single, unaltered repeat: no dry signal, feedback, filter or modulation. The click
    // should then come back at its full height of 1, which is what the check on the output
    // expects.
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
    // 100 ms at 44100 Hz is 4410 samples, well past the 1000 of the input. The third channel is
    // the one read, so a render that handled only a stereo pair would fail here.
    EXPECT_NEAR (r.output.getSample (2, 4410), 1.0f, 0.01f) << "the repeat lands in the tail";
    // 23050 samples in blocks of 64 make 361 blocks, so progress is reported in ten steps and not
    // once per block.
    EXPECT_EQ (reports, 10);
    // The tail counts as well: 23050 / 44100 is about 0.52 seconds, where the input alone would be
    // 0.02.
    EXPECT_GT (r.audioseconds, 0.5);
    EXPECT_TRUE (p.isNonRealtime());
}
