#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace clapadapter
{
// Parameter changes a plug-in makes itself, waiting for the host's next flush or block. Each parameter keeps only
// its newest value and the gesture marks since the last flush, so nothing can overflow however long the host
// waits, and writing takes no lock: any thread may write, while one thread at a time (the block's or the flush's,
// which never overlap) sends.
//
// | what                       | written by                                         | read by                        |
// |----------------------------|----------------------------------------------------|--------------------------------|
// | a slot's `value`, `open`   | any thread the processor reports a change on (the  | the sending thread, in `drain` |
// |                            | main thread for the editor and glides, the audio   |                                |
// |                            | thread for changes made inside a block)            |                                |
// | a slot's `marks`           | the same writers (set); the sending thread (taken, | the sending thread             |
// |                            | and set again for what the host refused)           |                                |
// | a slot's `hostopen`        | the sending thread only                            | the sending thread only        |
// | `anything`                 | the writers (set); the sending thread (cleared,    | any thread, through `waiting`  |
// |                            | and set again when the host refused something)     |                                |
// The sending thread is the audio thread inside `process` or the main thread inside `flush`; the host never runs
// the two at once.
class outgoingchanges
{
public:
    explicit outgoingchanges (size_t count) : slots (std::make_unique<slot[]> (count)), size (count) {}

    void value (size_t index, double v) noexcept
    {
        slots[index].value.store (v, std::memory_order_relaxed);
        mark (index, valuemark);
    }

    void begingesture (size_t index) noexcept
    {
        slots[index].open.store (true, std::memory_order_relaxed);
        mark (index, beganmark);
    }

    void endgesture (size_t index) noexcept
    {
        slots[index].open.store (false, std::memory_order_relaxed);
        mark (index, endedmark);
    }

    bool waiting() const noexcept { return anything.load (std::memory_order_acquire); }

    // Sends what waits, in an order the host can follow: a gesture it was told of that has ended since is closed
    // before a new one opens, and every gesture opened is closed once the plug-in has closed it.
    // `send (index, kind, value)` with kind value, begin or end, returns whether the host took the event. Where
    // it refuses one (its queue is full), that event and everything after it stay waiting for the next call, which
    // sends them in the same order: false then.
    enum kind
    {
        valuechange,
        gesturebegin,
        gestureend
    };
    template <typename Send>
    bool drain (Send&& send)
    {
        anything.store (false, std::memory_order_relaxed);
        for (size_t i = 0; i < size; ++i)
        {
            auto& s = slots[i];
            // `left`: the marks of this slot not yet delivered.
            auto left = s.marks.exchange (0, std::memory_order_acquire);
            const bool open = s.open.load (std::memory_order_relaxed);
            if (left == 0 && ! (s.hostopen && ! open))
                continue;
            const auto refused = [&] {
                s.marks.fetch_or (left, std::memory_order_release);
                anything.store (true, std::memory_order_release);
                return false;
            };
            if (s.hostopen && (left & endedmark) != 0 && (left & beganmark) != 0)
            {
                if (! send (i, gestureend, 0.0))
                    return refused();
                s.hostopen = false;
                left &= (uint8_t) ~endedmark;
            }
            if (! s.hostopen && (left & beganmark) != 0)
            {
                if (! send (i, gesturebegin, 0.0))
                    return refused();
                s.hostopen = true;
                left &= (uint8_t) ~beganmark;
            }
            if ((left & valuemark) != 0)
            {
                if (! send (i, valuechange, s.value.load (std::memory_order_relaxed)))
                    return refused();
                left &= (uint8_t) ~valuemark;
            }
            if (s.hostopen && ! open)
            {
                if (! send (i, gestureend, 0.0))
                    return refused();
                s.hostopen = false;
            }
        }
        return true;
    }

private:
    static constexpr uint8_t valuemark = 1, beganmark = 2, endedmark = 4;

    struct slot
    {
        std::atomic<double> value { 0.0 };
        std::atomic<uint8_t> marks { 0 };
        std::atomic<bool> open { false };
        // Whether the host was told of a gesture it has not yet been told the end of; the sending thread's own.
        bool hostopen = false;
    };

    void mark (size_t index, uint8_t m) noexcept
    {
        slots[index].marks.fetch_or (m, std::memory_order_release);
        anything.store (true, std::memory_order_release);
    }

    std::unique_ptr<slot[]> slots;
    size_t size;
    std::atomic<bool> anything { false };
};
} // namespace clapadapter
