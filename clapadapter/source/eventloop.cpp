// The display's connection, to see whether Xlib holds events it has read already.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "eventloop.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace clapadapter
{
eventloop::eventloop (const clap_host_t* h) : host (h)
{
    if (host->get_extension != nullptr)
    {
        fds = static_cast<const clap_host_posix_fd_support_t*> (host->get_extension (host, CLAP_EXT_POSIX_FD_SUPPORT));
        timers = static_cast<const clap_host_timer_support_t*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));
    }
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    sync();
    // The host's timer runs the loop every 16 ms whatever else it offers: Xlib reads events into its own queue
    // during other calls on the display (the render thread's swaps among them), after which its descriptor is no
    // longer readable although events wait, and nothing else would run them before the next one arrives.
    if (timers != nullptr && ! timers->register_timer (host, 16, &timer))
        timer = CLAP_INVALID_ID;
    if (fds != nullptr)
        return;
    // Without descriptors to watch, the watcher asks for the main thread as soon as one has input.
    if (pipe2 (wake, O_CLOEXEC | O_NONBLOCK) == 0)
        watcher = std::thread ([this] { watch(); });
}

eventloop::~eventloop()
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    if (fds != nullptr)
        for (int fd : registered)
            fds->unregister_fd (host, fd);
    if (timer != CLAP_INVALID_ID)
        timers->unregister_timer (host, timer);
    if (watcher.joinable())
    {
        stopping = true;
        wakewatcher();
        watcher.join();
    }
    for (int fd : wake)
        if (fd >= 0)
            close (fd);
}

void eventloop::fdCallbacksChanged()
{
    sync();
    wakewatcher();
}

void eventloop::sync()
{
    if (fds == nullptr)
        return;
    const auto now = juce::LinuxEventLoopInternal::getRegisteredFds();
    for (int fd : registered)
        if (std::find (now.begin(), now.end(), fd) == now.end())
            fds->unregister_fd (host, fd);
    for (int fd : now)
        if (std::find (registered.begin(), registered.end(), fd) == registered.end())
            fds->register_fd (host, fd, CLAP_POSIX_FD_READ);
    registered = now;
}

void eventloop::onfd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    dispatch();
}

void eventloop::ontimer (clap_id id)
{
    if (id == timer)
        dispatch();
}

void eventloop::onmainthread()
{
    if (! watcher.joinable())
        return;
    asked = false;
    dispatch();
    wakewatcher();
}

// Runs the callback of every descriptor JUCE watches that has input, and the display's whenever Xlib holds events
// it has already read from it (while another call on the display, the render thread's swap among them, read them),
// which leave the descriptor unreadable. The queue's length is read without the display's lock, which the render
// thread may hold for a whole swap; a length read a moment too early only leaves the events to the next turn.
void eventloop::dispatch()
{
    int queued = -1;
    if (auto* windows = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windows->getDisplay())
            if (QLength (display) > 0)
                queued = ConnectionNumber (display);
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        pollfd p { fd, POLLIN, 0 };
        if (fd == queued || (poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
}

void eventloop::wakewatcher()
{
    if (wake[1] >= 0)
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = write (wake[1], &byte, 1);
    }
}

// Sleeps in poll on JUCE's descriptors and its own wake-up pipe; once one of JUCE's has input, asks the host for
// the main thread and then waits for that callback (asking again now and then, should a host have dropped it).
void eventloop::watch()
{
    std::vector<pollfd> set;
    while (! stopping)
    {
        set.assign (1, pollfd { wake[0], POLLIN, 0 });
        const bool waiting = asked;
        if (! waiting)
            for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                set.push_back ({ fd, POLLIN, 0 });
        const int ready = poll (set.data(), set.size(), waiting ? 100 : 500);
        if ((set[0].revents & POLLIN) != 0)
        {
            char drain[64];
            while (read (wake[0], drain, sizeof (drain)) > 0)
            {
            }
        }
        if (stopping)
            break;
        const bool input = std::any_of (set.begin() + 1, set.end(), [] (const pollfd& p) { return (p.revents & POLLIN) != 0; });
        if (input || (waiting && ready == 0))
        {
            asked = true;
            host->request_callback (host);
        }
    }
}
} // namespace clapadapter
