#pragma once

#include <memory>
#include <vector>

namespace juce
{
class ComponentPeer;
}

// What the editor needs of the X display beyond what JUCE offers. Message thread only.
namespace wavekiln_x11
{
// Runs the display's events that Xlib has already read off the connection, and sends the requests it still holds.
// Xlib reads events into its own queue during any call on the display (the render thread's swaps among them), after
// which the connection is no longer readable although events wait; a host whose loop runs JUCE only when the
// connection is readable (LV2's idle callback, a run loop) would leave them there until the next event arrives, and
// a window created meanwhile (the right-click menu) would not appear at all.
void run_queue (bool always_flush = false);

// Whether a window can be seen: it and every window above it mapped. JUCE knows only about its own windows; a host
// hides an embedded editor by unmapping its own window, and a window manager minimises one by unmapping the frame
// around the host's; a window destroyed under the editor is not viewable either. Learnt from the windows' own
// notifications, on a connection to the display of its own: asking the display every tick would be a round trip,
// on a connection whose lock the render thread holds across each swap, on the host's thread.
class visibility
{
public:
    // Watches the peer's window and every window above it. True throughout where there is no display to ask.
    explicit visibility (juce::ComponentPeer& peer);
    ~visibility();
    visibility (const visibility&) = delete;
    visibility& operator= (const visibility&) = delete;

    // The window watched.
    unsigned long window() const noexcept { return watched; }
    // Reads the notifications that have arrived, without waiting for any.
    bool viewable();

private:
    void follow();

    struct connection;
    std::unique_ptr<connection> display;
    unsigned long watched = 0;
    // The window and its ancestors up to the root's child, with whether each is mapped.
    std::vector<std::pair<unsigned long, bool>> chain;
    bool destroyed = false;
};

// Tells the display the size a window that cannot be resized by hand is about to take, before it takes it. JUCE
// states such a window's only size (its smallest and largest) after resizing it; a host that embeds the window
// and asks for that size while the window is being resized (an LV2 host's resize request) would still read the
// old one, and keep the window there.
void announce_size (juce::ComponentPeer& peer, int width, int height);
} // namespace wavekiln_x11
