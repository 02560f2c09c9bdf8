// twndl-artwork: draws the images the editor is made of, from the fonts Debian ships, the same bytes every run.
//
//   twndl-artwork OUTPUT_FOLDER [--fonts DIR] [--unifont FILE] [--preview FILE]

#include "bitmapsheets.h"
#include "lettering.h"
#include "map.h"
#include "noticestrip.h"
#include "pngwriter.h"
#include "preview.h"
#include "unifont.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <stdexcept>
#include <string>

namespace
{
struct Options
{
    std::string output;
    std::string fonts = "/usr/share/fonts/opentype/league-spartan";
    std::string unifont = "/usr/share/unifont/unifont.hex";
    std::string preview;
};

// Returns false for an option without a value, an unknown option, a second folder or no folder at
// all. A repeated option keeps its last value.
bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        std::string* value = arg == "--fonts" ? &options.fonts
                             : arg == "--unifont" ? &options.unifont
                             : arg == "--preview" ? &options.preview
                                                  : nullptr;
        if (value != nullptr)
        {
            // Steps onto the value so that the loop doesn't read it as an argument of its own; it
            // is taken as it stands, even if it starts with dashes.
            if (++i == argc)
                return false;
            *value = argv[i];
        }
        else if (arg.rfind ("--", 0) == 0 || ! options.output.empty())
            return false;
        else
            options.output = arg;
    }
    return ! options.output.empty();
}

// Loads both fonts and creates the folder before drawing, so a missing input stops the run before
// any image is written.
void generate (const Options& options)
{
    using namespace artwork;
    const auto typefaces = Typefaces::load (options.fonts);
    const auto unifont = Unifont::load (options.unifont);
    // A relative folder is resolved against the working directory; an absolute one is used as
    // given.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (options.output));
    if (! folder.createDirectory())
        throw std::runtime_error ("cannot create " + folder.getFullPathName().toStdString());
    const auto file = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };

    const Map map = drawMap (typefaces);
    // Comes before the check so that a map that breaks its rules can still be looked at.
    if (! options.preview.empty())
        writePreview (map, options.preview);
    if (! map.problems.empty())
    {
        std::string message = "the map breaks its rules:";
        // Lists at most 30 problems: with 35, the message ends in "(and 5 more)".
        for (size_t i = 0; i < map.problems.size() && i < 30; ++i)
            message += "\n  " + map.problems[i];
        if (map.problems.size() > 30)
            message += "\n  (and " + std::to_string (map.problems.size() - 30) + " more)";
        throw std::runtime_error (message);
    }
    // The order of the planes sets the channels: red holds the region keys, green and blue the two
    // variants of the artwork, alpha the plates.
    writePng (file ("map.png"), Picture::fromPlanes ({ &map.red, &map.green, &map.blue, &map.alpha }));
    writePng (file ("numbers.png"), Picture::fromBilevel (glyphStrip (unifont)));
    writePng (file ("atlas.png"), Picture::fromBilevel (fontAtlas (unifont)));

    // This notice repeats every 426 columns and is drawn only that far; the other one takes the
    // full bannerWidth as its period.
    const Plane shown = noticeStrip (typefaces, { "TWNDL", "a feedback delay by fernlight", "fernlight.audio" }, 426);
    const Plane other = noticeStrip (
        typefaces, { "TWNDL 1.0", "delay for insane people", "thank you for listening loud" },
        bannerWidth);
    // Fills the banner's third channel, which carries no lettering.
    const Plane none (bannerWidth, bannerHeight);
    writePng (file ("banner.png"), Picture::fromPlanes ({ &shown, &other, &none }));
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: twndl-artwork OUTPUT_FOLDER [--fonts DIR] [--unifont FILE] [--preview FILE]\n";
        // Exit code 2 means a wrong command line, 1 a failed run.
        return 2;
    }

    // Lives until main returns, so JUCE stays initialised for as long as generate holds typefaces
    // and fonts.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        generate (options);
    }
    catch (const std::exception& e)
    {
        std::cerr << "twndl-artwork: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
