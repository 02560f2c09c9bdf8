// The audio devices the standalone application offers: JACK among them (it is loaded when asked for, so the list
// holds it whether or not a JACK server runs).
#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

TEST (standalone, offers_jack)
{
    juce::AudioDeviceManager manager;
    juce::StringArray types;
    for (auto* type : manager.getAvailableDeviceTypes())
        types.add (type->getTypeName());
    EXPECT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ").toStdString();
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ").toStdString();
}
