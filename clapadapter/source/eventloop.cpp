#include "eventloop.h"

#include <algorithm>
#include <poll.h>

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
    // Without descriptors to watch, the host's timer looks at them every 20 ms instead.
    if (fds == nullptr && timers != nullptr && ! timers->register_timer (host, 20, &timer))
        timer = CLAP_INVALID_ID;
}

eventloop::~eventloop()
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    if (fds != nullptr)
        for (int fd : registered)
            fds->unregister_fd (host, fd);
    if (timer != CLAP_INVALID_ID)
        timers->unregister_timer (host, timer);
}

void eventloop::fdCallbacksChanged()
{
    sync();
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
    if (id != timer)
        return;
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        pollfd p { fd, POLLIN, 0 };
        if (poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
}
} // namespace clapadapter
