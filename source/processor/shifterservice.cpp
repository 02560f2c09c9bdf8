/*
 * Starts one shared thread when the first stage joins, calls service() on each joined stage about
 * every 2 ms, and ends the thread when the last one leaves. The file-wide mutex guards the
 * instance and the count; the instance's own lock guards its list.
 */
#include "processor/shifterservice.h"

#include "processor/pitchstage.h"

#include <memory>
#include <mutex>

namespace
{
std::mutex instancelock;
std::unique_ptr<shifterservice> instance;
int members = 0;
} // namespace

shifterservice::shifterservice() : juce::Thread ("TWNDL pitch service")
{
}

shifterservice::~shifterservice()
{
    stopThread (2000);
}

void shifterservice::join (pitchstage* stage)
{
    std::lock_guard<std::mutex> guard (instancelock);
    if (instance == nullptr)
    {
        instance.reset (new shifterservice());
        instance->startThread();
    }
    const juce::ScopedLock sl (instance->lock);
    instance->stages.add (stage);
    ++members;
}

void shifterservice::leave (pitchstage* stage)
{
    std::lock_guard<std::mutex> guard (instancelock);
    if (instance == nullptr)
        return;
    {
        // Once this returns the thread is not touching the stage, and never will again.
        const juce::ScopedLock sl (instance->lock);
        instance->stages.removeFirstMatchingValue (stage);
    }
    // The list lock must be released by now: the reset destroys it and stops a thread that may be
    // waiting for it.
    if (--members == 0)
        instance.reset();
}

void shifterservice::run()
{
    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock sl (lock);
            for (auto* stage : stages)
                stage->service();
        }
        wait (2);
    }
}
