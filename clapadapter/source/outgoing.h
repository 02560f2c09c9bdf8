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
// | a slot's `marks`           | the same writers (set); the sending thread (taken) | the sending thread             |
// | a slot's `hostopen`        | the sending thread only                            | the sending thread only        |
// | `anything`                 | the writers (set); the sending thread (cleared)    | any thread, through `waiting`  |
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
    // `send (index, kind, value)` with kind value, begin or end.
    enum kind
    {
        valuechange,
        gesturebegin,
        gestureend
    };
    template <typename Send>
    void drain (Send&& send)
    {
        anything.store (false, std::memory_order_relaxed);
        for (size_t i = 0; i < size; ++i)
        {
            auto& s = slots[i];
            const auto marks = s.marks.exchange (0, std::memory_order_acquire);
            const bool open = s.open.load (std::memory_order_relaxed);
            if (marks == 0 && ! (s.hostopen && ! open))
                continue;
            if (s.hostopen && (marks & endedmark) != 0 && (marks & beganmark) != 0)
                close (i, send);
            if (! s.hostopen && (marks & beganmark) != 0)
            {
                send (i, gesturebegin, 0.0);
                s.hostopen = true;
            }
            if ((marks & valuemark) != 0)
                send (i, valuechange, s.value.load (std::memory_order_relaxed));
            if (s.hostopen && ! open)
                close (i, send);
        }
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

    template <typename Send>
    void close (size_t index, Send& send)
    {
        send (index, gestureend, 0.0);
        slots[index].hostopen = false;
    }

    std::unique_ptr<slot[]> slots;
    size_t size;
    std::atomic<bool> anything { false };
};
} // namespace clapadapter
