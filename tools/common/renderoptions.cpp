/*
 * Turns the renderers' arguments into options, checks the files they name and holds the usage
 * text. Parsing comes first and looks only at the words and the working directory; the file check
 * then takes the parsed options and asks the file system. Both stop at the first problem and put
 * one message in `error`. After --help the file names are not filled in, so a caller has to look
 * at `help` before using them.
 */
#include "renderoptions.h"

#include "destination.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
// Compares device and inode, which stat reads through links. If either path cannot be read, as
// with an output not yet made, the answer is false.
bool samefile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads a number within lo to hi, both included; `out` is written only on success. Units are
// refused by the character test: "500ms" fails, while "1e3" reads as 1000.
bool number (const std::string& text, double lo, double hi, double& out)
{
    const juce::String t (text);
    if (t.isEmpty() || ! t.containsOnly ("0123456789.+-eE") || ! t.containsAnyOf ("0123456789"))
        return false;
    const double v = t.getDoubleValue();
    // The finite test is needed beside the range: a NaN compares false with both limits and would
    // pass them.
    if (! std::isfinite (v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}
} // namespace

// Options and file names may be mixed in any order. A repeated option keeps its last value, except
// --set, which adds to the list.
std::optional<renderoptions> parserenderoptions (const std::vector<std::string>& arguments, juce::String& error)
{
    renderoptions o;
    std::vector<juce::String> files;
    // Tells an explicit --tail 0 from no --tail at all, so the demo's longer default does not
    // override it.
    bool tailgiven = false;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const juce::String a (arguments[i]);
        // Steps `i` past the argument it returns, so the loop does not read it again. The next
        // argument is taken even if it starts with a dash, which lets "--tail -1" reach the range
        // message.
        const auto value = [&] () -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
            {
                error = a + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };

        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--quiet" || a == "-q")
            o.quiet = true;
        else if (a == "--force")
            o.force = true;
        else if (a == "--set")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            const juce::String assignment (*v);
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            // Without a "=" the id would be the whole text, hence the separate test. The split is
            // at the first "=", so "a=b=c" gives id "a" and text "b=c"; an empty text is let
            // through for the processor to judge.
            if (! assignment.contains ("=") || id.isEmpty())
            {
                error = "--set takes ID=TEXT, for example --set time=500ms (got '" + assignment + "')";
                return std::nullopt;
            }
            o.set.emplace_back (id, assignment.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (a == "--preset" || a == "--sound")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            (a == "--preset" ? o.preset : o.sound) = juce::String (*v);
        }
        else if (a == "--block" || a == "--tail" || a == "--rate" || a == "--bpm")
        {
            const auto v = value();
            if (! v)
                return std::nullopt;
            double n = 0.0;
            if (a == "--block")
            {
                // The range is checked before the cast to int below; the floor test turns away
                // fractions such as 1.5.
                if (! number (*v, 1, 65536, n) || n != std::floor (n))
                {
                    error = "--block takes a whole number of samples from 1 to 65536 (got '" + juce::String (*v) + "')";
                    return std::nullopt;
                }
                o.block = (int) n;
            }
            else if (a == "--tail")
            {
                if (! number (*v, 0, 600, n))
                {
                    error = "--tail takes seconds from 0 to 600 (got '" + juce::String (*v) + "')";
                    return std::nullopt;
                }
                o.tail = n;
                tailgiven = true;
            }
            else if (a == "--bpm")
            {
                if (! number (*v, 10, 999, n))
                {
                    error = "--bpm takes a tempo from 10 to 999 beats per minute (got '" + juce::String (*v) + "')";
                    return std::nullopt;
                }
                o.bpm = n;
            }
            else
            {
                if (! number (*v, 8000, 384000, n))
                {
                    error = "--rate takes a sample rate from 8000 to 384000 Hz (got '" + juce::String (*v) + "')";
                    return std::nullopt;
                }
                o.rate = n;
            }
        }
        else if (a.startsWith ("-") && a.length() > 1)
        {
            // A lone "-" does not get here and counts as a file name. A name that starts with a
            // dash can be given as "./-name".
            error = "unknown option " + a;
            return std::nullopt;
        }
        else
            files.push_back (a);
    }

    // Before the file count, so --help works with no files. A bad argument anywhere on the line
    // still fails first.
    if (o.help)
        return o;

    if (files.empty() || files.size() > 2)
    {
        error = files.empty() ? "say where to write the output WAV" : "too many files: give at most INPUT and OUTPUT";
        return std::nullopt;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The last name is the output. With one name `input` stays empty, which is what makes demo()
    // true. Relative names start from the working directory; absolute ones are kept.
    o.output = cwd.getChildFile (files.back());
    if (files.size() == 2)
        o.input = cwd.getChildFile (files.front());
    else if (! tailgiven)
        o.tail = 6.0; // the demo lets its repeats ring out
    return o;
}

// Opens and changes nothing. The demo has no input, so its checks start at the output.
bool checkrenderfiles (const renderoptions& o, juce::String& error)
{
    if (! o.demo())
    {
        // Asked before existsAsFile, which is false for a folder too and would report it as
        // missing.
        if (o.input.isDirectory())
        {
            error = o.input.getFullPathName() + " is a folder, not a WAV file";
            return false;
        }
        if (! o.input.existsAsFile())
        {
            error = "no such input file: " + o.input.getFullPathName();
            return false;
        }
        // The same file under another name (a link, another spelling of the path) is still the input.
        if (o.output == o.input || samefile (o.output, o.input))
        {
            error = "the output would overwrite the input: " + o.input.getFullPathName();
            return false;
        }
    }
    if (o.output.isDirectory())
    {
        error = "the output is a folder: " + o.output.getFullPathName();
        return false;
    }
    // Just the yes or no counts here; the resolved file is dropped, and the reason is already in
    // `error`.
    if (! outputdestination (o.output, error))
        return false;
    // A render with an input replaces an existing output without --force. The guard is for a line
    // like "song.wav" alone, where the name becomes the demo's output.
    if (o.demo() && o.output.exists() && ! o.force)
    {
        error = o.output.getFullPathName() + " exists: add --force to overwrite it with the demo, or name an output "
                "after it to render it";
        return false;
    }
    return true;
}

// `presettext` changes the help alone: the parser accepts --preset either way and stores it. The
// ranges and defaults in this text are written out by hand, so they have to be changed together
// with the parser's limits and the defaults in renderoptions.
juce::String renderusage (const juce::String& program, bool presettext)
{
    return "usage: " + program + " [options] [INPUT.wav] OUTPUT.wav\n"
           "Renders INPUT through the plug-in into a 32-bit float WAV of the same rate and channels;\n"
           "without INPUT, renders the built-in demo phrase (into a new file, unless --force).\n"
           "  --set ID=TEXT    set a parameter by the text the host shows (repeatable), e.g. --set time=500ms\n"
           + juce::String (presettext ? "  --preset TEXT    a preset text, e.g. \"1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,\" (before any --set)\n"
                                      : "")
           + "  --sound NAME     one of the built-in sounds, e.g. --sound \"Tape Wobble\" (before any --set)\n"
             "  --block N        samples per block, 1 to 65536 (default 512)\n"
             "  --tail SECONDS   extra output after the input ends (default 0; 6 for the demo)\n"
             "  --rate HZ        sample rate of the demo (default 48000)\n"
             "  --bpm N          tempo of the playing transport, for synced times (default 120)\n"
             "  --force          let the demo replace an existing OUTPUT\n"
             "  --quiet          no progress report\n"
             "  --help           this text\n";
}
