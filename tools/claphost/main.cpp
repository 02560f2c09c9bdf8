// twndl-claphost: loads a CLAP plug-in, lists it, or renders a WAV (or the built-in demo) through it offline.
#include "../common/demo.h"
#include "../common/render.h"
#include "../common/renderoptions.h"
#include "../common/wavfile.h"
#include "claphost.h"

#include <iostream>

namespace
{
// Prints to standard error and gives back 2, so main can end with `return fail (...)`; help, a
// listing and a finished render return 0.
int fail (const std::string& message)
{
    std::cerr << "twndl-claphost: " << message << "\n";
    return 2;
}

// The first line of renderusage's text is cut off, up to and including its first line break,
// because the two lines above it take its place.
std::string usage()
{
    return "usage: twndl-claphost --plugin PLUGIN.clap [--id ID] --list\n"
           "       twndl-claphost --plugin PLUGIN.clap [--id ID] [options] [INPUT.wav] OUTPUT.wav\n"
           + renderusage ("twndl-claphost", false).fromFirstOccurrenceOf ("\n", false, false).toStdString();
}

// The plug-in's parameters set by their texts, as the plug-in reads them; false, with the reason, for one it lacks
// or a text it reads as no value.
bool changesfor (const claphost::instance& plugin, const std::vector<std::pair<juce::String, juce::String>>& texts,
                 std::vector<claphost::paramchange>& changes, std::string& error)
{
    // Appends to `changes` in the order of the texts, so when one parameter is set twice the later
    // value comes later in the list. Values read before a failing text stay in the list; main
    // gives up on false and never sends them.
    const auto parameters = plugin.parameters();
    for (const auto& [name, text] : texts)
    {
        // A name matches in one of three ways: the parameter's displayed name in any case, the
        // processor's own id (hashed, so its case counts), or the decimal id that --list prints.
        // The first parameter in the plug-in's order that matches in any of these ways is taken.
        const auto found = std::find_if (parameters.begin(), parameters.end(), [&] (const clap_param_info_t& p) {
            return juce::String (p.name).equalsIgnoreCase (name) || p.id == claphost::hashedid (name.toStdString())
                   || juce::String (p.id) == name;
        });
        double value = 0.0;
        if (found == parameters.end())
        {
            error = "no parameter '" + name.toStdString() + "'";
            return false;
        }
        if (! plugin.fromtext (found->id, text.toStdString(), value))
        {
            error = "'" + text.toStdString() + "' is no value for " + name.toStdString();
            return false;
        }
        changes.push_back ({ 0, found->id, value });
    }
    return true;
}

// Loads a built-in sound, by its name or its load key, as a host's preset browser would.
bool loadsound (const claphost::module& m, claphost::instance& plugin, const std::string& id,
                const juce::String& name, std::string& error)
{
    // Listing the presets runs the module's providers afresh; `id` limits them to those that name
    // this plug-in.
    const auto presets = m.presets (id);
    if (presets.empty())
    {
        error = "the plug-in lists no built-in sounds for a host to load";
        return false;
    }
    // The first match in the providers' order wins, so of two sounds with one name only the
    // earlier can be reached by it; the later needs its load key.
    const auto found = std::find_if (presets.begin(), presets.end(), [&] (const claphost::preset& p) {
        const auto wanted = name.trim();
        return wanted.equalsIgnoreCase (juce::String (p.name)) || wanted.equalsIgnoreCase (juce::String (p.key));
    });
    if (found == presets.end())
    {
        juce::StringArray names;
        for (const auto& p : presets)
            names.add (p.name);
        error = "no sound named '" + name.toStdString()
                + "'; the sounds are: " + names.joinIntoString (", ").toStdString();
        return false;
    }
    if (! plugin.loadpreset (*found))
    {
        error = "the plug-in would not load the sound '" + found->name + "'";
        return false;
    }
    // Its values arrive over the plug-in's event loop, which nothing else runs before an offline render.
    if (! plugin.settle (300, 10000))
    {
        // Reached when the values have not stood still for 300 ms by the 10 s limit. Going on
        // would let the render start somewhere between the old sound and the new one.
        error = "the plug-in's parameters were still moving 10 s after loading the sound '" + found->name + "'";
        return false;
    }
    return true;
}

// Describes every plug-in in the module, but lists parameters only for the one instance main made:
// the plug-in --id names, or else the module's first.
int list (const claphost::module& m, claphost::instance& plugin)
{
    for (const auto* d : m.descriptors())
    {
        std::cout << "id:          " << d->id << "\nname:        " << d->name << "\nvendor:      " << d->vendor
                  << "\nversion:     " << d->version << "\ndescription: " << d->description << "\nfeatures:   ";
        // The feature list ends with a null pointer instead of carrying a count, and a descriptor
        // without a list prints none.
        for (const char* const* f = d->features; f != nullptr && *f != nullptr; ++f)
            std::cout << " " << *f;
        std::cout << "\n";
    }
    std::cout << "parameters:\n";
    for (const auto& p : plugin.parameters())
    {
        double v = 0.0;
        plugin.value (p.id, v);
        std::cout << "  " << p.id << "  " << p.name << "  [" << p.min_value << " .. " << p.max_value << "]  = "
                  << plugin.text (p.id, v) << ((p.flags & CLAP_PARAM_IS_STEPPED) ? "  (stepped)" : "") << "\n";
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::string path, id;
    bool listing = false;
    std::vector<std::string> rest;
    // Takes out the host's own flags and leaves the rest, in order, for parserenderoptions. A
    // --plugin or --id that comes last has no value to take, so it lands in `rest` like any other
    // word. When a flag is repeated, its last value holds.
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if ((a == "--plugin" || a == "--id") && i + 1 < argc)
            (a == "--plugin" ? path : id) = argv[++i];
        else if (a == "--list")
            listing = true;
        else
            rest.push_back (a);
    }

    juce::String why;
    // Stays empty for a listing, which needs no input or output and ignores what is in `rest`.
    // Each `*options` further down is reached only after the listing has returned.
    std::optional<renderoptions> options;
    if (! listing)
    {
        options = parserenderoptions (rest, why);
        if (! options)
            return fail (why.toStdString() + "\n" + usage());
        // Answered before the plug-in path is asked for, so help works without --plugin.
        if (options->help)
        {
            std::cout << usage();
            return 0;
        }
        if (options->preset)
            return fail ("--preset: a preset text has no way into a CLAP plug-in; choose a built-in sound with --sound, "
                         "or set parameters with --set");
        // Comes before the module is loaded, so files that are refused end the run before any of
        // the plug-in's code does.
        if (! checkrenderfiles (*options, why))
            return fail (why.toStdString());
    }
    if (path.empty())
        return fail ("say which plug-in to load with --plugin PLUGIN.clap\n" + usage());

    std::string error;
    auto m = claphost::module::load (path, error);
    if (m == nullptr)
        return fail (error);
    const auto descriptors = m->descriptors();
    if (descriptors.empty())
        return fail (path + " holds no plug-in");
    // Without --id the module's first plug-in is used, and `id` then holds its real id for the
    // preset search and the closing message.
    if (id.empty())
        id = descriptors.front()->id;

    // Declared after `m`, so it is destroyed before it on every return: an instance must be gone
    // before the module whose code it runs.
    claphost::instance plugin (*m, id, error);
    if (! plugin.ok())
        return fail (error);
    if (listing)
        return list (*m, plugin);

    juce::String warning;
    auto source = renderinput (*options, why, warning);
    if (source == nullptr)
        return fail (why.toStdString());
    // A warning does not stop the render; a null source did so above.
    if (warning.isNotEmpty())
        std::cerr << "twndl-claphost: warning: " << warning << "\n";

    // In the order the renderer takes them: the demo's setting, the sound, then each --set, all before the first
    // block.
    std::vector<claphost::paramchange> changes;
    // Stays empty when an input file is rendered, so the flush below then carries no changes.
    std::vector<std::pair<juce::String, juce::String>> setting;
    if (options->demo())
        for (int i = 0; i < demosettingcount; ++i)
            setting.emplace_back (demosetting[i][0], demosetting[i][1]);
    if (! changesfor (plugin, setting, changes, error))
        return fail (error);
    // Sent before the sound is loaded so that the sound can override it. When the demo's setting,
    // the sound and a --set all touch `wet`, it goes from 0.45 to the sound's value and then to
    // the one from --set.
    plugin.flush (changes);
    if (options->sound && ! loadsound (*m, plugin, id, *options->sound, error))
        return fail (error);
    // Emptied so that the demo's setting is not sent a second time, over the sound just loaded.
    changes.clear();
    if (! changesfor (plugin, options->set, changes, error))
        return fail (error);
    plugin.flush (changes);

    // Opened only after the parameters and the sound were accepted, so a misspelt name ends the
    // run before the output is touched here.
    auto output = wavwriter::open (options->output, source->channels(), source->rate(), why);
    if (output == nullptr)
        return fail (why.toStdString());
    // An offline render, where the plug-in can say so.
    if (const auto* render = plugin.extension<clap_plugin_render_t> (CLAP_EXT_RENDER))
        render->set (plugin.raw(), CLAP_RENDER_OFFLINE);
    // `options->block` is the largest block the plug-in is told to expect, and the same number
    // goes to render::stream below. Keep the two equal: a longer block would break what activation
    // promised.
    if (! plugin.activate (source->rate(), (uint32_t) options->block))
        return fail ("the plug-in does not run at " + juce::String (source->rate()).toStdString() + " Hz");
    render::timing took;
    const bool rendered = render::stream (
        *source, options->block, options->tail,
        [&plugin, &options, &source, frame = (int64_t) 0] (juce::AudioBuffer<float>& block) mutable {
            // The frame count lives in the callback and grows by each block's length, so the
            // transport moves on without gaps: with blocks of 512 it is made for frames 0, 512 and
            // 1024. At 120 bpm and 48000 Hz, frame 24000 is one beat in.
            const auto transport = claphost::playing (options->bpm, source->rate(), frame);
            // The plug-in works in place on the block's own channels. No parameter changes go
            // along, as all of them were flushed before activation.
            plugin.process (block.getArrayOfWritePointers(), (uint32_t) block.getNumChannels(),
                            (uint32_t) block.getNumSamples(), {}, &transport);
            frame += block.getNumSamples();
        },
        [&output] (const juce::AudioBuffer<float>& block, juce::String& e) { return output->write (block, e); }, {},
        took, why);
    // Done before the result is looked at, so the plug-in is deactivated after a failed render
    // too.
    plugin.deactivate();
    // finish is called only after a complete render; when streaming failed, `why` already holds
    // the reason.
    if (! rendered || ! output->finish (why))
        return fail (why.toStdString());

    if (! options->quiet)
        std::cout << "rendered " << (options->demo() ? std::string ("the demo") : options->input.getFileName().toStdString())
                  << " through " << id << " into " << options->output.getFullPathName() << ": " << took.audioseconds
                  << " s of audio in " << took.cpuseconds << " s of CPU\n";
    return 0;
}
