#pragma once

#include "extensions.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <vector>

namespace clapadapter
{
// JUCE's message loop driven by the host, as CLAP has it on Linux: the file descriptors JUCE watches (its message
// queue, the X11 connection) are handed to the host's posix-fd-support, and where a host has no such support its
// timer-support polls them. Everything then runs on the host's main thread, JUCE's message thread.
class eventloop : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit eventloop (const clap_host_t* host);
    ~eventloop() override;

    void onfd (int fd);
    void ontimer (clap_id id);

private:
    void fdCallbacksChanged() override;
    void sync();

    const clap_host_t* host;
    const clap_host_posix_fd_support_t* fds = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    std::vector<int> registered;
    clap_id timer = CLAP_INVALID_ID;
};
} // namespace clapadapter
