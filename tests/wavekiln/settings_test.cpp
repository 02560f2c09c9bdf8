// The per-user settings file and the diagnostic log of the framework's processor base.
#include "processor/processor.h"

#include <gtest/gtest.h>

namespace
{
juce::File settingsfile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TWNDL")
        .getChildFile ("TWNDL.settings");
}
} // namespace

TEST (settings, scale_is_kept_per_user)
{
    // The test run keeps its own home folder; nothing here touches the real user's settings.
    ASSERT_TRUE (settingsfile().getFullPathName().startsWith ("/tmp/twndl-tests-"));
    // A file left by an earlier test or run would give the first processor a scale, and the check
    // for -1 would fail.
    settingsfile().deleteFile();
    {
        // This processor is destroyed before the file is looked at, and before another one is
        // made, so the scale can reach the next only through the file.
        TWNDLAudioProcessor p;
        EXPECT_EQ (p.ui_scale.load(), -1.0) << "no file, no scale";
        p.set_ui_scale (1.5);
        EXPECT_EQ (p.ui_scale.load(), 1.5);
    }
    ASSERT_TRUE (settingsfile().existsAsFile());
    EXPECT_TRUE (settingsfile().loadFileAsString().contains ("UIScale"));

    TWNDLAudioProcessor next;
    EXPECT_EQ (next.ui_scale.load(), 1.5);
    auto* user = next.settings.getUserSettings();
    ASSERT_NE (user, nullptr);
    // Reading the scale at start must not count as a change. The two checks after this depend on
    // starting from a clean state.
    EXPECT_FALSE (user->needsToBeSaved());
    next.set_ui_scale (1.5);
    EXPECT_FALSE (user->needsToBeSaved()) << "the same scale does not mark the file changed";
    next.set_ui_scale (2.0);
    EXPECT_TRUE (user->needsToBeSaved());
}

TEST (settings, debug_log_keeps_twenty_stamped_lines)
{
    TWNDLAudioProcessor p;
    p.debug ("first");
    {
        const juce::ScopedLock lock (p.debugmutex);
        const auto lines = juce::StringArray::fromLines (p.debugtext);
        // The log has its full twenty lines from the first message on: nineteen empty ones, with
        // the message at the bottom.
        ASSERT_EQ (lines.size(), 20);
        for (int i = 0; i < 19; ++i)
            EXPECT_TRUE (lines[i].isEmpty());
        EXPECT_TRUE (lines[19].endsWith (" first"));
        // H:MM:SS, the hour without a leading zero.
        const auto stamp = lines[19].upToFirstOccurrenceOf (" ", false, false);
        EXPECT_TRUE (stamp.matchesWildcard ("?:??:??", false) || stamp.matchesWildcard ("??:??:??", false)) << stamp;
        const auto hour = stamp.upToFirstOccurrenceOf (":", false, false);
        // A lone "0" is the hour after midnight and is allowed, while "09" is not.
        EXPECT_TRUE (hour == "0" || hour[0] != '0') << stamp;
    }
    for (int i = 2; i <= 25; ++i)
        p.debug ("message " + juce::String (i));
    const juce::ScopedLock lock (p.debugmutex);
    const auto lines = juce::StringArray::fromLines (p.debugtext);
    ASSERT_EQ (lines.size(), 20);
    // With "first" that makes 25 messages, and the twenty kept are 6 to 25, oldest at the top.
    EXPECT_TRUE (lines[0].endsWith ("message 6"));
    EXPECT_TRUE (lines[19].endsWith ("message 25"));
}
