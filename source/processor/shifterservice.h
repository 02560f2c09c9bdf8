#pragma once

#include <juce_core/juce_core.h>

class pitchstage;

// One background thread for the whole process that makes the pitch shifters' changes of pitch and rate, which
// allocate memory and so must stay off the audio thread. It looks for work every couple of milliseconds; it runs
// while at least one shifter exists.
class shifterservice : private juce::Thread
{
public:
    static void join (pitchstage* stage);
    static void leave (pitchstage* stage);

    ~shifterservice() override;

private:
    shifterservice();
    void run() override;

    juce::CriticalSection lock;
    juce::Array<pitchstage*> stages;
};
