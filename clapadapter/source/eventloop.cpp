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
    if (fds != nullptr)
        return;
    // Without descriptors to watch, the host's timer looks at them every 20 ms, and the watcher asks for the main
    // thread as soon as one has input.
    if (timers != nullptr && ! timers->register_timer (host, 20, &timer))
        timer = CLAP_INVALID_ID;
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

void eventloop::dispatch()
{
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        pollfd p { fd, POLLIN, 0 };
        if (poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0)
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
