// twndl-library: the designed sounds as a musician browses them, measured and pictured from renders.
//   twndl-library [--bpm N] [--sound NAME | --preset TEXT]   the table of what each sound measures
//   twndl-library --readme                                   the README's tables of sounds, by category
//   twndl-library --sheet FILE.png [--fonts FOLDER]          the picture of the library (--chord: of a chord)
//   twndl-library --check-sheet FILE.png | --check-readme README.md
//                                                            whether a picture or README is current
#include "../common/soundmeasure.h"
#include "pngwriter.h"
#include "sheet.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// The message goes to the error stream, so a table sent to a file stays free of it. Returning the
// status lets main end with it directly; a picture or README that is out of date gives the same 2
// as a bad argument.
int fail (const juce::String& message)
{
    std::cerr << "twndl-library: " << message << "\n";
    return 2;
}

// Whole milliseconds of at most the first three echoes: 250.2, 499.8, 750.1 and 1000 become "250
// 500 750". No echo gives a dash rather than a blank cell.
juce::String times (const std::vector<double>& t)
{
    juce::String text;
    for (size_t i = 0; i < std::min<size_t> (3, t.size()); ++i)
        text << (i > 0 ? " " : "") << juce::roundToInt (t[i]);
    return text.isEmpty() ? juce::String ("-") : text;
}

void measures (const std::vector<sound>& all, double bpm)
{
    std::cout << "| sound | left ms | right ms | pitch | rise ms | ring dB | corr | tail s | late dB | <20 Hz % | peak dB | held dB |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& s : all)
    {
        const auto m = soundmeasure::measure (s, bpm);
        // The cells must keep the order of the header above, as nothing else ties a figure to its
        // column. std::endl flushes, so a row shows as soon as its sound is measured.
        std::cout << "| " << s.name << " | " << times (m.left) << " | " << times (m.right) << " | "
                  << juce::String (m.pitch, 2) << " | " << juce::roundToInt (m.rise) << " | " << juce::roundToInt (m.ringing) << " | "
                  << juce::String (m.correlation, 2) << " | " << juce::String (m.tail, 1) << " | "
                  << juce::String (m.late, 1) << " | " << juce::String (100.0 * m.infrasound, 2) << " | "
                  << juce::String (m.peak, 1) << " | " << juce::String (m.held, 1) << " |" << std::endl;
    }
}

// A table per category, the sounds by name with what they do.
juce::String readme()
{
    juce::String text;
    // A sound's category is an index into sounds::categories, so that array sets the order of the
    // tables; within a table the sounds keep the library's order.
    for (int c = 0; c < (int) std::size (sounds::categories); ++c)
    {
        text << "**" << sounds::categories[c].name << "**\n\n| sound | what it does |\n| --- | --- |\n";
        for (const auto& s : sounds::library())
            if (s.category == c)
                text << "| " << s.name << " | " << s.description << " |\n";
        text << "\n";
    }
    // The blank line after the last table is trimmed to a single newline. --check-readme looks for
    // this exact text, so a change of layout here also puts a README out of date.
    return text.trimEnd() + "\n";
}

juce::Image drawsheet (const juce::String& fonts, bool chord = false)
{
    const auto faces = artwork::Typefaces::load (fonts.toStdString());
    return chord ? sheet::drawchord (faces) : sheet::draw (faces);
}

void writesheet (const juce::Image& image, const juce::File& file)
{
    artwork::Picture picture;
    picture.format = artwork::Picture::Format::rgb;
    picture.width = image.getWidth();
    picture.height = image.getHeight();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            picture.samples.insert (picture.samples.end(), { colour.getRed(), colour.getGreen(), colour.getBlue() });
        }
    artwork::writePng (file.getFullPathName().toStdString(), picture);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    double bpm = 120.0;
    juce::String only, preset, sheetfile, checksheet, checkreadme, fonts = "/usr/share/fonts/opentype/league-spartan";
    bool table = false, chord = false;
    for (int i = 0; i < args.size(); ++i)
    {
        // Takes the next argument and moves i past it, so that the loop does not read it as an
        // option. With nothing left it gives an empty string: a closing --bpm becomes 0 and is
        // refused below.
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
        const auto& a = args[i];
        if (a == "--bpm")
            bpm = value().getDoubleValue();
        else if (a == "--sound")
            only = value();
        else if (a == "--preset")
            preset = value();
        else if (a == "--sheet")
            sheetfile = value();
        else if (a == "--check-sheet")
            checksheet = value();
        else if (a == "--check-readme")
            checkreadme = value();
        else if (a == "--fonts")
            fonts = value();
        else if (a == "--readme")
            table = true;
        else if (a == "--chord")
            chord = true;
        else
            return fail ("unknown argument '" + a + "'; see the comment at the top of tools/library/main.cpp");
    }
    // Text that is not a number reads as 0 and fails here. The range is negated as a whole so that
    // NaN, for which both comparisons are false, is refused too.
    if (! (bpm >= 10.0 && bpm <= 999.0))
        return fail ("--bpm takes a tempo from 10 to 999");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    try
    {
        // The modes are tried in this order, and the first one given ends the run.
        if (table)
        {
            std::cout << readme();
            return 0;
        }
        if (sheetfile.isNotEmpty())
        {
            writesheet (drawsheet (fonts, chord), cwd.getChildFile (sheetfile));
            return 0;
        }
        if (checksheet.isNotEmpty())
        {
            const auto file = cwd.getChildFile (checksheet);
            const auto stored = juce::ImageFileFormat::loadFrom (file);
            if (! stored.isValid())
                return fail ("no picture in " + file.getFullPathName());
            // --chord plays no part here: the stored picture is held against the sheet of the
            // pluck. Up to one pixel in a thousand may differ; a picture of another size counts as
            // wholly different.
            const double share = sheet::difference (drawsheet (fonts), stored);
            if (share > 0.001)
                return fail (file.getFullPathName() + " is not the library as it sounds now (" + juce::String (100.0 * share, 2)
                             + " % of it differs): redraw it with twndl-library --sheet");
            std::cout << file.getFileName() << " is current\n";
            return 0;
        }
        if (checkreadme.isNotEmpty())
        {
            const auto file = cwd.getChildFile (checkreadme);
            if (! file.loadFileAsString().contains (readme()))
                return fail (file.getFullPathName() + " does not list the sounds as they are: put twndl-library --readme in");
            std::cout << file.getFileName() << " lists the sounds as they are\n";
            return 0;
        }
    }
    catch (const std::exception& e)
    {
        return fail (e.what());
    }

    auto all = sounds::library();
    if (preset.isNotEmpty())
    {
        juce::String error;
        // The preset text becomes the last line of a small sound description, so that
        // sounds::parse checks it and its error can be shown as it is.
        const auto trial = sounds::parse ("trial", "name: Trial\ndescription: A trial.\npreset: " + preset, error);
        if (! trial)
            return fail (error);
        all = { *trial };
    }
    // The name or the key may match, in upper or lower case. This runs after --preset has replaced
    // the list, so with both options the trial stays only if --sound says "trial".
    if (only.isNotEmpty())
        all.erase (std::remove_if (all.begin(), all.end(),
                                   [&] (const sound& s) { return ! s.name.equalsIgnoreCase (only) && ! s.key.equalsIgnoreCase (only); }),
                   all.end());
    measures (all, bpm);
    return 0;
}
