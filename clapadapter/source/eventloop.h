#pragma once

#include "extensions.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <thread>
#include <vector>

namespace clapadapter
{
// JUCE's message loop driven by the host, as CLAP has it on Linux: the file descriptors JUCE watches (its message
// queue, the X11 connection) are handed to the host's posix-fd-support. A host without it hears of them through
// CLAP's own way to main-thread work: a watcher thread asks for `on_main_thread` whenever one has input, and where
// the host offers timers, they poll the descriptors as well. Everything then runs on the host's main thread,
// JUCE's message thread.
class eventloop : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit eventloop (const clap_host_t* host);
    ~eventloop() override;

    void onfd (int fd);
    void ontimer (clap_id id);
    void onmainthread();

private:
    void fdCallbacksChanged() override;
    void sync();
    // Runs whatever input JUCE's descriptors have.
    static void dispatch();
    void watch();
    void wakewatcher();

    const clap_host_t* host;
    const clap_host_posix_fd_support_t* fds = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    std::vector<int> registered;
    clap_id timer = CLAP_INVALID_ID;

    std::thread watcher;
    std::atomic<bool> stopping { false };
    // A callback asked for and not yet run: the watcher waits for it instead of asking again at once.
    std::atomic<bool> asked { false };
    int wake[2] = { -1, -1 };
};
} // namespace clapadapter
