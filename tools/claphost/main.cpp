// twndl-claphost: loads a CLAP plug-in, lists it, or renders a WAV (or the built-in demo) through it offline.
#include "../common/demo.h"
#include "../common/renderoptions.h"
#include "../common/wavfile.h"
#include "claphost.h"

#include <ctime>
#include <iostream>

namespace
{
int fail (const std::string& message)
{
    std::cerr << "twndl-claphost: " << message << "\n";
    return 2;
}

std::string usage()
{
    return "usage: twndl-claphost --plugin PLUGIN.clap [--id ID] --list\n"
           "       twndl-claphost --plugin PLUGIN.clap [--id ID] [options] [INPUT.wav] OUTPUT.wav\n"
           + renderusage ("twndl-claphost").fromFirstOccurrenceOf ("\n", false, false).toStdString();
}

int list (const claphost::module& m, claphost::instance& plugin)
{
    for (const auto* d : m.descriptors())
    {
        std::cout << "id:          " << d->id << "\nname:        " << d->name << "\nvendor:      " << d->vendor
                  << "\nversion:     " << d->version << "\ndescription: " << d->description << "\nfeatures:   ";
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
    if (path.empty())
        return fail ("say which plug-in to load with --plugin PLUGIN.clap\n" + usage());

    std::string error;
    auto m = claphost::module::load (path, error);
    if (m == nullptr)
        return fail (error);
    const auto descriptors = m->descriptors();
    if (descriptors.empty())
        return fail (path + " holds no plug-in");
    if (id.empty())
        id = descriptors.front()->id;

    claphost::instance plugin (*m, id, error);
    if (! plugin.ok())
        return fail (error);
    if (listing)
        return list (*m, plugin);

    juce::String why;
    const auto options = parserenderoptions (rest, why);
    if (! options)
        return fail (why.toStdString() + "\n" + usage());
    if (options->help)
    {
        std::cout << usage();
        return 0;
    }
    if (options->preset || options->sound)
        return fail ("preset texts and sounds are the plug-in's own; set its parameters with --set");

    auto input = renderinput (*options, why);
    if (! input)
        return fail (why.toStdString());
    auto& source = *input;

    // Parameters by their texts, as the plug-in reads them, given before the first block.
    std::vector<claphost::paramchange> changes;
    std::vector<std::pair<juce::String, juce::String>> texts;
    if (options->demo())
        for (int i = 0; i < demosettingcount; ++i)
            texts.emplace_back (demosetting[i][0], demosetting[i][1]);
    texts.insert (texts.end(), options->set.begin(), options->set.end());
    const auto parameters = plugin.parameters();
    for (const auto& [name, text] : texts)
    {
        const auto found = std::find_if (parameters.begin(), parameters.end(), [&] (const clap_param_info_t& p) {
            return juce::String (p.name).equalsIgnoreCase (name) || p.id == claphost::hashedid (name.toStdString())
                   || juce::String (p.id) == name;
        });
        double value = 0.0;
        if (found == parameters.end() || ! plugin.fromtext (found->id, text.toStdString(), value))
            return fail ("no parameter '" + name.toStdString() + "'");
        changes.push_back ({ 0, found->id, value });
    }
    plugin.flush (changes);

    const int channels = source.samples.getNumChannels();
    const int total = source.samples.getNumSamples() + (int) std::lround (options->tail * source.rate);
    juce::AudioBuffer<float> output (channels, total);
    output.clear();
    for (int ch = 0; ch < channels; ++ch)
        output.copyFrom (ch, 0, source.samples, ch, 0, source.samples.getNumSamples());

    // An offline render, where the plug-in can say so.
    if (const auto* render = plugin.extension<clap_plugin_render_t> (CLAP_EXT_RENDER))
        render->set (plugin.raw(), CLAP_RENDER_OFFLINE);
    if (! plugin.activate (source.rate, (uint32_t) options->block))
        return fail ("the plug-in would not activate at " + std::to_string (source.rate) + " Hz");
    const std::clock_t start = std::clock();
    for (int done = 0; done < total; done += options->block)
    {
        const int n = std::min (options->block, total - done);
        std::vector<float*> pointers;
        for (int ch = 0; ch < channels; ++ch)
            pointers.push_back (output.getWritePointer (ch, done));
        plugin.process (pointers.data(), (uint32_t) channels, (uint32_t) n);
    }
    const double cpu = (double) (std::clock() - start) / CLOCKS_PER_SEC;
    plugin.deactivate();

    if (! writewav (options->output, output, source.rate, why))
        return fail (why.toStdString());
    if (! options->quiet)
        std::cout << "rendered " << (options->demo() ? std::string ("the demo") : options->input.getFileName().toStdString())
                  << " through " << id << " into " << options->output.getFullPathName() << ": " << total / source.rate
                  << " s of audio in " << cpu << " s of CPU\n";
    return 0;
}
