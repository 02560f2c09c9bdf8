// The designed sounds as VST3 preset files, loaded into the VST3 build the way a VST3 host's preset browser does:
// the sound glides in to the current program, and the other programs stay as they were.
#include "../realtime/vst3plugin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace juce
{
// JUCE's own step of its message loop (no modal loops in this build): the plug-in's timers run through the host's
// run loop, which is this process's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

TEST (vst3presets, a_sound_file_loads_the_sound_into_the_current_program)
{
    // All in the plug-in's own folder, where Linux VST3 hosts look (none looks in folders below it), each with its
    // name and category in its metadata.
    const juce::File folder (TWNDL_VST3_PRESETS);
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset");
    ASSERT_GE (files.size(), 40);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(), files.size());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findDirectories, false).isEmpty());
    juce::StringArray categories;
    for (const auto& f : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        // The metadata follows the state, which holds a zero byte of its own.
        const std::string all ((const char*) bytes.getData(), bytes.getSize());
        const auto start = all.find ("<?xml"), end = all.find ("</MetaInfo>");
        ASSERT_TRUE (start != std::string::npos && end != std::string::npos) << f.getFileName();
        const auto xml = juce::parseXML (juce::String::fromUTF8 (all.data() + start, (int) (end + 11 - start)));
        ASSERT_NE (xml, nullptr) << f.getFileName();
        std::map<juce::String, juce::String> attributes;
        for (auto* a : xml->getChildWithTagNameIterator ("Attr"))
            attributes[a->getStringAttribute ("id")] = a->getStringAttribute ("value");
        EXPECT_EQ (attributes["Name"] + ".vstpreset", f.getFileName());
        EXPECT_EQ (attributes["MediaType"], "VstPreset");
        categories.addIfNotAlreadyThere (attributes["MusicalCharacter"]);
    }
    categories.sort (true);
    EXPECT_EQ (categories.joinIntoString ("|"), "Ambient and Freeze|Classic|Lo-fi and Broken|Modulated|Pitch|Reverse|Rhythmic|Stereo");
    const auto file = folder.getChildFile ("Octave Fall.vstpreset");
    ASSERT_TRUE (file.existsAsFile());

    auto plugin = loadvst3 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    juce::AudioProcessorParameter* pitch = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (64) == "Pitch")
            pitch = p;
    ASSERT_NE (pitch, nullptr);
    const auto before = pitch->getValue();

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    struct presetloader : juce::ExtensionsVisitor
    {
        explicit presetloader (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool loaded = false;
    } loader (data);
    plugin->getExtensions (loader);
    ASSERT_TRUE (loader.loaded) << "the file is a VST3 preset of this plug-in";

    // The glide runs on the plug-in's timer, in the message loop: about half a second, longer on a busy machine.
    const auto landed = [&] { return pitch->getText (pitch->getValue(), 64).startsWith ("-12"); };
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (juce::Time::getMillisecondCounter() < end && ! landed())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    EXPECT_NE (pitch->getValue(), before);
    EXPECT_EQ (pitch->getText (pitch->getValue(), 64).upToFirstOccurrenceOf (" ", false, false).getFloatValue(), -12.0f)
        << pitch->getText (pitch->getValue(), 64);
}
