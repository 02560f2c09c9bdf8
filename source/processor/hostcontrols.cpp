#include "processor/processor.h"

// What a host's controller and automation lanes see of the plug-in beyond the parameters themselves: the pages a
// hardware controller steps through, and the host's marks on the parameters it maps or automates.

std::vector<clapadapter::extendedprocessor::remotepage> TWNDLAudioProcessor::remotepages() const
{
    // What makes the repeats first (their time, how many, how loud, how they change), then what moves them and
    // the switches. Every parameter has one place.
    return {
        { "Repeats", "Delay", { "time", "sync", "feedback", "wet", "pitch", "lowpass", "chew", "reverse" } },
        { "Movement", "Motion",
          { "modamp", "modfreq", "pingpong", "pingpostfeedback", "hold", "oversampling", "randomize", "" } },
    };
}

void TWNDLAudioProcessor::setmapping (int index, bool mapped, std::optional<juce::Colour> colour)
{
    marks.setmapping (index, mapped, colour);
}

void TWNDLAudioProcessor::setautomation (int index, int automation, std::optional<juce::Colour> colour)
{
    marks.setautomation (index, automation, colour);
}
