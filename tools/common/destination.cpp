/*
 * Finds the file an output path leads to, and removes a partly written one when the program is
 * interrupted. Links are followed one by one to a regular file or an unused name; anything else is
 * refused. For the cleanup, watch, release and a signal handler share a fixed path buffer and a
 * flag, and the buffer is changed only while the flag is down.
 */
#include "destination.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::optional<juce::File> outputdestination (const juce::File& file, juce::String& error)
{
    std::string path = file.getFullPathName().toStdString();
    // Links are followed as the system follows them, to the limit it keeps.
    for (int hops = 0;; ++hops)
    {
        // lstat looks at the link itself, where stat would skip to its target.
        struct stat st {};
        if (lstat (path.c_str(), &st) != 0)
        {
            // A name not yet there is a valid new output, also at the end of a link.
            if (errno == ENOENT)
                return juce::File (path);
            error = "cannot write " + file.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return std::nullopt;
        }
        if (S_ISREG (st.st_mode))
            return juce::File (path);
        if (! S_ISLNK (st.st_mode))
        {
            const char* kind = S_ISDIR (st.st_mode) ? "a folder" : S_ISFIFO (st.st_mode) ? "a pipe" : S_ISSOCK (st.st_mode) ? "a socket" : "a device";
            error = "the output " + file.getFullPathName() + " is " + kind + ", not a file: name a new file or a WAV to replace";
            return std::nullopt;
        }
        if (hops >= 40)
        {
            error = "cannot write " + file.getFullPathName() + ": too many links";
            return std::nullopt;
        }
        char target[PATH_MAX];
        const auto n = readlink (path.c_str(), target, sizeof (target) - 1);
        if (n < 0)
        {
            error = "cannot write " + file.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return std::nullopt;
        }
        // readlink writes no ending zero; the size passed above leaves room for it.
        target[n] = 0;
        // A relative target counts from the link's own folder: /a/x.wav pointing to b.wav becomes
        // /a/b.wav.
        path = target[0] == '/' ? std::string (target) : juce::File (path).getSiblingFile (target).getFullPathName().toStdString();
    }
}

namespace
{
char partwritten[PATH_MAX];
std::atomic<bool> armed { false };

extern "C" void removepartwritten (int sig)
{
    // The exchange lets one signal at most do the unlinking.
    if (armed.exchange (false))
        unlink (partwritten);
    // With the default action back, raising the signal again ends the program as interrupted,
    // which its caller can see.
    std::signal (sig, SIG_DFL);
    raise (sig);
}
} // namespace

void interruptcleanup::watch (const juce::File& file)
{
    armed = false;
    const auto path = file.getFullPathName().toStdString();
    // A path too long for the buffer is left unwatched.
    if (path.size() >= sizeof (partwritten))
        return;
    std::memcpy (partwritten, path.c_str(), path.size() + 1);
    // The handler is installed once, at the first watch that gets here.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = removepartwritten;
        sigemptyset (&action.sa_mask);
        return sigaction (SIGINT, &action, nullptr) == 0 && sigaction (SIGTERM, &action, nullptr) == 0;
    }();
    armed = installed;
}

void interruptcleanup::release()
{
    armed = false;
}
