#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The command line of the offline renderers: which file to render (or the built-in demo), where to write it, and
// how to set the plug-in up.
struct renderoptions
{
    juce::File input;                                      // empty: render the built-in demo
    juce::File output;
    std::vector<std::pair<juce::String, juce::String>> set; // parameter id, host text, in the order given
    std::optional<juce::String> preset;
    std::optional<juce::String> sound;                     // a built-in sound, by name
    int block = 512;
    double tail = 0.0;                                     // seconds of output after the input ends
    double rate = 48000.0;                                 // the demo's sample rate
    double bpm = 120.0;                                    // the tempo of the playing transport the plug-in is given
    bool quiet = false;
    bool help = false;
    bool force = false;                                    // the demo may replace an existing file

    bool demo() const { return input == juce::File(); }
};

// Reads the arguments after the program name. On a bad argument, returns nothing and says why in `error`.
std::optional<renderoptions> parserenderoptions (const std::vector<std::string>& arguments, juce::String& error);

// Whether the files can be used as the options name them: the input is a file, the output is not a folder, and
// the output replaces neither the input nor, unless forced, a file the demo was not asked to replace (one file
// named alone is the demo's output, and may have been meant as an input). False, with the reason, when not.
bool checkrenderfiles (const renderoptions& options, juce::String& error);

// The usage text, for --help and after an error; `presettext` says whether --preset is offered.
juce::String renderusage (const juce::String& program, bool presettext);
