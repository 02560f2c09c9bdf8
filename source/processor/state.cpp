#include "processor/processor.h"

void TWNDLAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void TWNDLAudioProcessor::setStateInformation (const void*, int)
{
}
