#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Work that belongs on the message thread but may be asked for on any thread, the audio thread included (a host
// automating a switch). Asked for there, it only raises a flag, which takes no lock, allocates nothing and makes
// no system call; a timer on the message thread does the work on its next tick. Asked for on the message thread
// itself, the work is done at once.
class messagethreadtask : private juce::Timer
{
public:
    // Made on the message thread, as every processor is.
    explicit messagethreadtask (std::function<void()> work) : task (std::move (work))
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            messagethread = juce::Thread::getCurrentThreadId();
        startTimer (interval);
    }

    ~messagethreadtask() override { stopTimer(); }

    void request()
    {
        if (juce::Thread::getCurrentThreadId() == messagethread.load (std::memory_order_relaxed))
            task();
        else
            pending.store (true, std::memory_order_release);
    }

    bool waiting() const noexcept { return pending.load (std::memory_order_acquire); }

    // Drops a request the message thread has not yet taken up (what it asked for no longer stands).
    void cancel() noexcept { pending.store (false, std::memory_order_release); }

private:
    static constexpr int interval = 30;

    void timerCallback() override
    {
        // The thread that runs timers is the message thread, whatever thread made this object.
        messagethread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
        if (pending.exchange (false, std::memory_order_acquire))
            task();
    }

    std::function<void()> task;
    std::atomic<bool> pending { false };
    std::atomic<juce::Thread::ThreadID> messagethread { nullptr };
};
