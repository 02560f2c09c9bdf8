// The renderers as a user runs them, each run a process of its own: which files they write and leave, what they
// say when they refuse, and what their --help promises.
#include "scratchfolder.h"
#include "shortwav.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
struct tool
{
    // Besides labelling failures, this has to be the name the tool prints before a refusal: the
    // tempo test expects the output to start with it.
    const char* name;
    std::vector<std::string> command; // the program, and what it is always given
};

const tool renderer { "twndl-render", { TWNDL_RENDER_PATH } };
const tool claphost { "twndl-claphost", { TWNDL_CLAPHOST_PATH, "--plugin", TWNDL_CLAP_PATH } };
// Copies the two above, so it has to stay below them: objects in one file are initialised in the
// order they are written.
const tool both[] = { renderer, claphost };

struct outcome
{
    // Stays -1 when the tool could not be started or did not end in time. The tests expect 0 or 2,
    // so such a run fails on its code.
    int code = -1;
    juce::String output; // what it printed, standard output and error together

    // The line end that closes the output is trimmed first, so a single message counts as one line
    // with or without it.
    int lines() const { return juce::StringArray::fromLines (output.trimEnd()).size(); }
};

// Runs a tool through the shell after `limits` (ulimit and trap commands); one that a signal ends exits with 128
// plus the signal's number, as the shell reports it.
outcome run (const tool& t, const std::vector<std::string>& arguments, const juce::String& limits = {})
{
    // The shell takes the first argument after the script as $0 and the rest as "$@", so the
    // tool's path and its arguments arrive as they are, spaces and quotes included. The limits run
    // first in the same shell, and the tool inherits them.
    juce::StringArray command { "/bin/sh", "-c", limits + "\n\"$0\" \"$@\"" };
    for (const auto& a : t.command)
        command.add (a);
    for (const auto& a : arguments)
        command.add (a);
    juce::ChildProcess child;
    outcome o;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return o;
    // Read before waiting: a tool that filled the pipe while nobody read it would never end. This
    // returns once the output closes, so the two minutes below count only from then.
    o.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (120000))
        o.code = (int) child.getExitCode();
    return o;
}

std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

// A second of a ramp, the input the renders below run through.
juce::File writeinput (const scratchfolder& dir)
{
    // The last argument is the size of the audio data the header claims, in bytes at 8 per frame.
    // Here it is just what the 48000 frames take; the test of a WAV cut short claims more.
    const auto file = writeshortwav (dir / "in.wav", 48000, 48000 * 8);
    return file ? *file : juce::File();
}
} // namespace

TEST (rendertools, the_demo_goes_into_a_new_file_and_replaces_one_only_when_forced)
{
    for (const auto& t : both)
    {
        // A new folder for each tool, since entries() counts what is in it and the second tool
        // must not find the first one's song.wav.
        scratchfolder dir;
        const auto song = dir / "song.wav";
        // One path alone is the output, and the demo is what gets rendered. No tail is asked for,
        // which the exact length checked below depends on.
        const auto fresh = run (t, { "--quiet", "--rate", "8000", "--tail", "0", path (song) });
        EXPECT_EQ (fresh.code, 0) << t.name << ": " << fresh.output;
        EXPECT_TRUE (song.existsAsFile()) << t.name;

        // Plain text takes the place of the render, so that a refused run that touched the file
        // anyway would show.
        song.replaceWithText ("a song");
        const auto refused = run (t, { "--quiet", "--rate", "8000", "--tail", "0", path (song) });
        EXPECT_EQ (refused.code, 2) << t.name;
        EXPECT_EQ (refused.lines(), 1) << t.name << ": " << refused.output;
        EXPECT_TRUE (refused.output.contains ("exists: add --force")) << t.name << ": " << refused.output;
        EXPECT_EQ (song.loadFileAsString(), "a song") << t.name;

        const auto forced = run (t, { "--quiet", "--force", "--rate", "8000", "--tail", "0", path (song) });
        EXPECT_EQ (forced.code, 0) << t.name << ": " << forced.output;
        juce::String error;
        const auto demo = readwav (song, error);
        ASSERT_TRUE (demo) << t.name << ": " << error;
        // Eight seconds at 8000 Hz, 64000 samples, and nothing after them.
        EXPECT_EQ (demo->samples.getNumSamples(), 8 * 8000) << t.name;
        EXPECT_EQ (dir.entries(), 1) << t.name;
    }
}

TEST (rendertools, a_write_that_fails_leaves_the_old_output_as_it_was)
{
    // A disk that fills up half way, here a limit on the size of a file the tool may write (about 100 kB).
    for (const auto& t : both)
    {
        scratchfolder dir;
        const auto in = writeinput (dir);
        const auto out = dir / "out.wav";
        out.replaceWithText ("the old output");
        // Going over the file size limit raises SIGXFSZ, which would end the tool on the spot. The
        // empty trap makes the shell ignore it, the tool inherits that, and the write fails with
        // an error it has to handle itself.
        const auto r = run (t, { "--quiet", path (in), path (out) }, "trap '' XFSZ; ulimit -f 200");
        EXPECT_EQ (r.code, 2) << t.name << ": " << r.output;
        EXPECT_EQ (r.lines(), 1) << t.name << ": " << r.output;
        EXPECT_EQ (out.loadFileAsString(), "the old output") << t.name;
        EXPECT_EQ (dir.entries(), 2) << t.name << ": no part-written file is left";
    }
}

TEST (rendertools, a_wav_cut_short_renders_what_it_holds_in_bounded_memory)
{
    // The header of an unfinished recording, and one that claims a hundred times what the file holds: under a
    // limit of 300 MB of address space, planning the claimed length would run out of memory.
    constexpr int frames = 4800;
    // The second claim is 3840000 bytes where the file holds 38400.
    const juce::uint32 claims[] = { 0xFFFFFFFF, 100 * frames * 8 };
    for (const auto& t : both)
        for (const auto claimed : claims)
        {
            scratchfolder dir;
            const auto in = writeshortwav (dir / "cut.wav", frames, claimed);
            ASSERT_TRUE (in);
            const auto out = dir / "out.wav";
            const auto r = run (t, { "--quiet", path (*in), path (out) }, "ulimit -v 300000");
            EXPECT_EQ (r.code, 0) << t.name << ", " << claimed << ": " << r.output;
            EXPECT_EQ (r.lines(), 1) << t.name << ": one warning, and only that: " << r.output;
            // The warning gives both lengths in frames: 4294967295 / 8 is 536870911 and 3840000 /
            // 8 is 480000 claimed, against the 4800 that are there. It has to come out in spite of
            // --quiet.
            EXPECT_TRUE (r.output.contains ("warning") && r.output.contains (juce::String (claimed / 8))
                         && r.output.contains (juce::String (frames)))
                << t.name << ": " << r.output;

            juce::String error;
            const auto rendered = readwav (out, error);
            // An output that does not read counts as -1 frames, so the check fails with the
            // reader's reason instead of reaching into an empty result.
            EXPECT_EQ (rendered ? rendered->samples.getNumSamples() : -1, frames) << t.name << ", " << claimed << error;
        }
}

TEST (rendertools, a_refusal_says_why_in_one_line)
{
    scratchfolder dir;
    const auto out = dir / "out.wav";
    const auto slow = dir / "slow.wav";
    // A WAV that is sound in itself but at half the lowest rate the renderer names, so that the
    // refusal is about the rate and not the file.
    juce::AudioBuffer<float> some (1, 400);
    some.clear();
    juce::String error;
    ASSERT_TRUE (writewav (slow, some, 4000.0, error)) << error;
    struct refusal
    {
        const tool& t;
        std::vector<std::string> arguments;
        const char* says;
    };
    // Only a fragment of each message is compared, so paths and the list of sounds may vary. The
    // CLAP host refuses --preset even with all thirteen numbers there, and at 4000 Hz it speaks
    // for the plug-in where the renderer names its own range.
    const refusal refusals[] = {
        { renderer, { path (dir.folder), path (out) }, "is a folder, not a WAV file" },
        { claphost, { path (dir.folder), path (out) }, "is a folder, not a WAV file" },
        { renderer, { "--preset", "1,0.5,", path (out) }, "--preset: the preset text stops after 2 of its 13 numbers" },
        { renderer, { "--preset", "1,abc,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", path (out) }, "value 1 ('abc') is not a number" },
        { claphost, { "--preset", "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", path (out) }, "--preset: a preset text has no way" },
        { claphost, { "--sound", "No Such Sound", path (out) }, "no sound named 'No Such Sound'; the sounds are: " },
        { renderer, { "--set", "time=garbage", path (out) }, "'garbage' is no value for time" },
        { claphost, { "--set", "time=garbage", path (out) }, "'garbage' is no value for time" },
        { renderer, { path (slow), path (out) }, "slow.wav is at 4000 Hz; TWNDL runs at 8000 to 384000 Hz" },
        { claphost, { path (slow), path (out) }, "the plug-in does not run at 4000 Hz" },
    };
    for (const auto& r : refusals)
    {
        const auto o = run (r.t, r.arguments);
        EXPECT_EQ (o.code, 2) << r.t.name << ", " << r.says;
        EXPECT_EQ (o.lines(), 1) << r.t.name << ": " << o.output;
        EXPECT_TRUE (o.output.contains (r.says)) << r.t.name << ": '" << o.output << "' should say '" << r.says << "'";
        // The rows share one output path, so a file left by one of them would fail the rows after
        // it too.
        EXPECT_FALSE (out.exists()) << r.t.name << ", " << r.says;
    }
}

TEST (rendertools, an_interrupted_render_leaves_nothing_behind)
{
    // A long render stopped as a user stops it, once the part-written file is there: the signal ends the tool as
    // it would have, the old output stays and no hidden file is left beside it.
    for (const int sig : { SIGINT, SIGTERM })
        for (const auto& t : both)
        {
            scratchfolder dir;
            const auto in = writeinput (dir);
            const auto out = dir / "out.wav";
            out.replaceWithText ("the old output");
            // Started with fork and execv instead of run(), because the signal has to reach the
            // tool itself and waitpid has to see how the tool ended, not a shell's exit code for
            // it.
            std::vector<std::string> args = t.command;
            // A tail of ten minutes keeps the render going long enough for the signal to land in
            // the middle of it.
            for (const std::string& a : std::vector<std::string> { "--quiet", "--tail", "600", path (in), path (out) })
                args.push_back (a);
            // These pointers lead into the strings of args, which must not change from here on.
            // The list is finished before the fork, so the child has nothing left to do but execv.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            const pid_t child = fork();
            ASSERT_GE (child, 0);
            if (child == 0)
            {
                execv (argv[0], argv.data());
                // Reached only when execv fails. Unlike exit, _exit does not run the test
                // program's exit handlers or flush its buffered output a second time from the
                // child.
                _exit (127);
            }
            // Waits at most 600 times 50 ms, 30 seconds, for a third entry beside in.wav and
            // out.wav. A signal sent earlier could find nothing to clean up and prove nothing.
            for (int i = 0; i < 600 && dir.entries() < 3; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            // An EXPECT and not an ASSERT: when it fails, the child still has to be stopped and
            // waited for below.
            EXPECT_EQ (dir.entries(), 3) << t.name << ": the part-written file appears";
            kill (child, sig);
            int status = 0;
            ASSERT_EQ (waitpid (child, &status, 0), child);
            // Cleaning up and then exiting with a code is not enough: whoever started the tool has
            // to see that the signal ended it.
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == sig) << t.name << ", signal " << sig;
            EXPECT_EQ (dir.entries(), 2) << t.name << ", signal " << sig << ": a part-written file is left";
            EXPECT_EQ (out.loadFileAsString(), "the old output") << t.name;
        }
}

TEST (rendertools, an_output_that_is_no_file_or_an_input_that_holds_no_audio_is_refused)
{
    scratchfolder dir;
    const auto in = writeinput (dir);
    const auto pipe = dir / "pipe.wav";
    // Nobody reads this pipe. A tool that opened it for writing would wait for a reader that never
    // comes, and run() would wait with it, so the refusal has to come before the open.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Audio before its format: a reader that took it would render nothing and call that success.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (in.loadFileAsData (bytes));
    std::string wav ((const char*) bytes.getData(), bytes.getSize());
    const auto fmtat = wav.find ("fmt "), dataat = wav.find ("data");
    ASSERT_LT (fmtat, dataat);
    // What stands before the format, then the data to the end, then the format: the same bytes in
    // another order, so the file keeps its size and only the order is wrong.
    const std::string swapped = wav.substr (0, fmtat) + wav.substr (dataat) + wav.substr (fmtat, dataat - fmtat);
    const auto damaged = dir / "damaged.wav";
    ASSERT_TRUE (damaged.replaceWithData (swapped.data(), swapped.size()));
    for (const auto& t : both)
    {
        const auto topipe = run (t, { "--quiet", path (in), path (pipe) });
        EXPECT_EQ (topipe.code, 2) << t.name << ": " << topipe.output;
        EXPECT_EQ (topipe.lines(), 1) << t.name << ": " << topipe.output;
        EXPECT_TRUE (topipe.output.contains ("is a pipe, not a file")) << t.name << ": " << topipe.output;
        const auto noaudio = run (t, { "--quiet", path (damaged), path (dir / "out.wav") });
        EXPECT_EQ (noaudio.code, 2) << t.name << ": " << noaudio.output;
        EXPECT_EQ (noaudio.lines(), 1) << t.name << ": " << noaudio.output;
        EXPECT_TRUE (noaudio.output.contains ("audio before its format")) << t.name << ": " << noaudio.output;
        EXPECT_FALSE ((dir / "out.wav").exists()) << t.name;
    }
    struct stat st {};
    // A tool that rendered into a file beside the pipe and renamed it over the pipe would have
    // left a regular file here.
    ASSERT_EQ (lstat (pipe.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISFIFO (st.st_mode));
}

TEST (rendertools, help_lists_exactly_the_options_a_tool_takes)
{
    // One way to use each option any of the tools has; an option listed without one here fails the test until it
    // has one.
    const std::map<juce::String, std::vector<std::string>> examples {
        { "--set", { "--set", "time=300ms" } },
        { "--preset", { "--preset", "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4," } },
        { "--sound", { "--sound", "Tape Wobble" } },
        { "--block", { "--block", "256" } },
        { "--tail", { "--tail", "0.1" } },
        { "--rate", { "--rate", "44100" } },
        { "--bpm", { "--bpm", "97.5" } },
        { "--force", { "--force" } },
        { "--quiet", { "--quiet" } },
        { "--help", { "--help" } },
        { "--plugin", { "--plugin", TWNDL_CLAP_PATH } },
        { "--id", { "--id", "com.fernlight.TWNDL" } },
        { "--list", { "--list" } },
    };
    scratchfolder dir;
    const auto in = writeinput (dir);
    for (const auto& t : both)
    {
        const auto help = run (t, { "--help" });
        ASSERT_EQ (help.code, 0) << t.name << ": " << help.output;
        juce::StringArray listed;
        // Splitting at brackets and keeping only hyphens and small letters turns "[--rate" or
        // "--rate," into --rate. An option spelled with a digit or a capital would lose it here
        // and not be found among the examples.
        for (auto word : juce::StringArray::fromTokens (help.output, " \n[]", ""))
            if (word.startsWith ("--"))
                listed.addIfNotAlreadyThere (word.retainCharacters ("-abcdefghijklmnopqrstuvwxyz"));
        for (const auto& option : listed)
            ASSERT_TRUE (examples.count (option)) << t.name << " lists " << option << ", which this test has no example of";

        // What is listed is taken, and what is not is refused.
        for (const auto& [option, example] : examples)
        {
            auto arguments = example;
            // The output is named after the tool and the option, as in twndl-render--rate.wav, so
            // no run is refused because an earlier one left its file.
            arguments.insert (arguments.end(), { path (in), path (dir / (juce::String (t.name) + option + ".wav").toRawUTF8()) });
            // Options that only print, such as --help, get the two paths as well and still have to
            // exit with 0. The CLAP host is given --plugin twice in that example, once by its
            // fixed command, and has to take it.
            const auto r = run (t, arguments);
            if (listed.contains (option))
                EXPECT_EQ (r.code, 0) << t.name << " lists " << option << " and says: " << r.output;
            else
                EXPECT_EQ (r.code, 2) << t.name << " does not list " << option << " but takes it: " << r.output;
        }
    }
}

TEST (rendertools, the_clap_host_loads_a_sound_as_the_renderer_sets_it)
{
    scratchfolder dir;
    const auto in = writeinput (dir);
    const std::vector<std::string> sound { "--quiet", "--tail", "1", "--sound", "Tape Wobble", path (in) };
    auto a = sound, b = sound;
    a.push_back (path (dir / "renderer.wav"));
    b.push_back (path (dir / "claphost.wav"));
    const auto first = run (renderer, a), second = run (claphost, b);
    ASSERT_EQ (first.code, 0) << first.output;
    ASSERT_EQ (second.code, 0) << second.output;
    // The same render without the sound: otherwise the two tools could agree simply because both
    // ignored --sound.
    ASSERT_EQ (run (renderer, { "--quiet", "--tail", "1", path (in), path (dir / "plain.wav") }).code, 0);

    juce::MemoryBlock rendered, hosted, plain;
    ASSERT_TRUE ((dir / "renderer.wav").loadFileAsData (rendered) && (dir / "claphost.wav").loadFileAsData (hosted)
                 && (dir / "plain.wav").loadFileAsData (plain));
    EXPECT_NE (rendered, plain) << "the sound changes the render";
    // Whole files are compared, headers included, so the two tools also have to lay out their WAV
    // files alike.
    EXPECT_EQ (rendered, hosted) << "through the CLAP module, the same sound renders the same samples";
}

TEST (rendertools, a_synced_echo_lands_on_the_beat_of_the_tempo_asked_for)
{
    scratchfolder dir;
    juce::AudioBuffer<float> click (2, 48000);
    click.clear();
    click.setSample (0, 0, 1.0f);
    click.setSample (1, 0, 1.0f);
    juce::String error;
    ASSERT_TRUE (writewav (dir / "click.wav", click, 48000.0, error)) << error;
    // One quarter note (sync 2 eighths) later, nothing else in the way.
    const std::vector<std::string> setting { "--quiet", "--tail", "1", "--set", "sync=2", "--set", "wet=1", "--set",
                                             "feedback=0", "--set", "modamp=0", "--set", "lowpass=off", "--set",
                                             "oversampling=off" };
    for (const double bpm : { 120.0, 90.0, 140.0 })
        for (const auto& t : both)
        {
            auto arguments = setting;
            const auto out = dir / (std::string (t.name) + std::to_string ((int) bpm) + ".wav").c_str();
            // At 120 the option is left out, so that round checks the tempo the tools take when
            // none is given.
            if (bpm != 120.0)
                arguments.insert (arguments.end(), { std::string ("--bpm"), std::to_string ((int) bpm) });
            arguments.insert (arguments.end(), { path (dir / "click.wav"), path (out) });
            const auto r = run (t, arguments);
            ASSERT_EQ (r.code, 0) << t.name << ": " << r.output;
            const auto rendered = readwav (out, error);
            ASSERT_TRUE (rendered.has_value()) << error;
            // Finds the highest peak of the first channel, the earliest one if several are equal.
            // The click itself went in at sample 0, so the echo has to come out louder than
            // whatever is left there.
            int loudest = 0;
            for (int i = 1; i < rendered->samples.getNumSamples(); ++i)
                if (std::abs (rendered->samples.getSample (0, i)) > std::abs (rendered->samples.getSample (0, loudest)))
                    loudest = i;
            // A beat is 60 / bpm seconds: 24000 samples at 120, 32000 at 90, and 20571.43 at 140,
            // rounded to 20571.
            EXPECT_EQ (loudest, (int) std::lround (60.0 / bpm * 48000.0)) << t.name << " at " << bpm << " BPM";
        }
    // A tempo that is no tempo is refused before anything is written, saying what is taken.
    for (const char* bad : { "0", "fast", "1e9", "nan" })
        for (const auto& t : both)
        {
            // "0" and "1e9" are numbers outside the range and "fast" is none. "nan" reads as a
            // number but compares false with both ends, so a check for below 10 or above 999 alone
            // would let it through.
            const auto r = run (t, { "--bpm", bad, path (dir / "never.wav") });
            EXPECT_EQ (r.code, 2) << t.name << " --bpm " << bad;
            EXPECT_TRUE (r.output.startsWith (juce::String (t.name) + ": --bpm takes a tempo from 10 to 999 beats per minute"))
                << r.output;
            EXPECT_FALSE ((dir / "never.wav").exists());
        }
}
