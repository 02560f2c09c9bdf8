// twndl-presets: writes the designed sounds where hosts look for a plug-in's presets.
//   --lv2 BUNDLE   adds each sound to the LV2 bundle's manifest as a preset of the plug-in, in its category's bank
//   --vst3 FOLDER  writes each sound as a VST3 preset file (NAME.vstpreset, its category in its metadata) into FOLDER
#include "processor/processor.h"
#include "state/sounds.h"
#include "state/textformat.h"
#include "state/unitvalues.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "twndl-presets: " << message << "\n";
    return 2;
}

juce::String ttlstring (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// JUCE's LV2 presets name a program number; numbers from `firstsoundprogram` on load the built-in sounds, and the
// sounds' ports carry their values for the host's controls. JUCE's helper writes the manifest afresh on every
// build, and this adds the sounds after the programs it lists.
int lv2 (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    if (! manifest.existsAsFile())
        return fail ("no manifest.ttl in " + bundle.getFullPathName());
    const juce::String plugin = "<" JucePlugin_LV2URI ">";
    juce::String text = manifest.loadFileAsString();
    const juce::String marker = "# The designed sounds.";
    if (text.contains (marker))
        text = text.upToFirstOccurrenceOf (marker, false, false).trimEnd() + "\n";

    text << "\n" << marker << "\n";
    // A bank per category, which hosts' preset menus group by.
    const auto bank = [] (int category) { return "<" JucePlugin_LV2URI ":bank-" + juce::String (sounds::categories[category].folder) + ">"; };
    for (int c = 0; c < (int) std::size (sounds::categories); ++c)
        text << "\n" << bank (c) << "\n\ta pset:Bank ;\n\trdfs:label " << ttlstring (sounds::categories[c].name) << " .\n";
    const auto& all = sounds::library();
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& s = all[i];
        text << "\n<" JucePlugin_LV2URI ":sound-" << s.key << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo " << plugin << " ;\n"
             << "\trdfs:label " << ttlstring (s.name) << " ;\n"
             << "\trdfs:comment " << ttlstring (s.description) << " ;\n"
             << "\tpset:bank " << bank (s.category) << " ;\n"
             << "\tstate:state [ <" JucePlugin_LV2URI ":Program> \""
             << (TWNDLAudioProcessor::firstsoundprogram + (int) i) << "\"^^xsd:int ; ] ;\n";
        // The sound's values for the host's controls too, which follow a preset's ports, not the plug-in: the
        // ports' numbers in their units, written with a decimal point, since hosts take a port's value only as a float.
        const auto list = hostparameters::list;
        for (size_t row = 0; row < s.values.size(); ++row)
            text << (row == 0 ? "\tlv2:port " : "\t\t") << "[ lv2:symbol \"" << list[row].id << "\" ; pset:value "
                 << textformat::decimal (unitvalues::fromvalue ((int) row, s.values[row])) << " ]" << (row + 1 < s.values.size() ? " ,\n" : " .\n");
    }
    return manifest.replaceWithText (text) ? 0 : fail ("could not write " + manifest.getFullPathName());
}
// What a VST3 host's browser shows of a preset beside its name: the plug-in, its kind, the preset's own name and its
// category (as the musical character), in the preset format's XML of attributes.
juce::String metainfo (const sound& s)
{
    const auto attribute = [] (const char* id, const juce::String& value) {
        const auto escaped = value.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;");
        return "\t<Attr id=\"" + juce::String (id) + "\" value=\"" + escaped
               + "\" type=\"string\" flags=\"writeProtected\"></Attr>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" + attribute ("MediaType", "VstPreset")
           + attribute ("PlugInName", "TWNDL") + attribute ("PlugInCategory", "Fx|Delay") + attribute ("Name", s.name)
           + attribute ("MusicalCharacter", sounds::categories[s.category].name) + "</MetaInfo>\n";
}

// A VST3 preset file: the header (its format's version and the class of JUCE's VST3 component, which JUCE names
// by two fixed words and the maker's and plug-in's codes), the component's state and the metadata, and the list of
// chunks.
int vst3 (const juce::File& folder)
{
    if (! folder.createDirectory())
        return fail ("could not make " + folder.getFullPathName());
    // The folder holds the sounds as they are now: a sound renamed or moved leaves no file of its old self, and no
    // folder of an older layout stays behind.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset"))
        if (! old.deleteFile())
            return fail ("could not remove " + old.getFullPathName());
    for (const auto& empty : folder.findChildFiles (juce::File::findDirectories, false))
        if (empty.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty())
            empty.deleteRecursively();
    const auto classid = juce::String::formatted ("%08X%08X%08X%08X", 0xABCDEF01u, 0x9182FAEBu,
                                                  (unsigned) JucePlugin_ManufacturerCode, (unsigned) JucePlugin_PluginCode);
    for (const auto& s : sounds::library())
    {
        const auto state = sounds::stateof (s);
        const auto info = metainfo (s).toStdString();
        juce::MemoryOutputStream out;
        out.write ("VST3", 4);
        out.writeInt (1);
        out.write (classid.toRawUTF8(), 32);
        constexpr juce::int64 header = 48;
        const auto infoat = header + (juce::int64) state.size();
        out.writeInt64 (infoat + (juce::int64) info.size());
        out.write (state.data(), state.size());
        out.write (info.data(), info.size());
        out.write ("List", 4);
        out.writeInt (2);
        out.write ("Comp", 4);
        out.writeInt64 (header);
        out.writeInt64 ((juce::int64) state.size());
        out.write ("Info", 4);
        out.writeInt64 (infoat);
        out.writeInt64 ((juce::int64) info.size());
        // All in the one folder: Linux VST3 hosts look for a plug-in's presets there and in no folder below it.
        const auto file = folder.getChildFile (s.name + ".vstpreset");
        if (! file.replaceWithData (out.getData(), out.getDataSize()))
            return fail ("could not write " + file.getFullPathName());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    if (args.size() == 2 && args[0] == "--lv2")
        return lv2 (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    if (args.size() == 2 && args[0] == "--vst3")
        return vst3 (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    return fail ("usage: twndl-presets --lv2 BUNDLE | --vst3 FOLDER");
}
