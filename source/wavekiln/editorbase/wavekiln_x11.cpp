// The display's connection, to see whether Xlib holds events it has read already.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Needs JUCE's headers first.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "wavekiln/editorbase/wavekiln_x11.h"

#include <algorithm>
#include <cmath>

namespace
{
::Display* opendisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}
} // namespace

namespace wavekiln_x11
{
void run_queue (bool always_flush)
{
    auto* display = opendisplay();
    if (display == nullptr)
        return;
    // The length is read without the display's lock, which the render thread may hold for a whole swap; a length
    // read a moment too early only leaves the events to the next tick. Only then are requests sent: handling
    // events may have made some, and a flush takes that lock too.
    if (QLength (display) > 0)
    {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
        always_flush = true;
    }
    if (always_flush)
        juce::X11Symbols::getInstance()->xFlush (display);
}

void announce_size (juce::ComponentPeer& peer, int width, int height)
{
    auto* display = opendisplay();
    const auto window = (::Window) peer.getNativeHandle();
    if (display == nullptr || window == 0 || (peer.getStyleFlags() & juce::ComponentPeer::windowIsResizable) != 0)
        return;
    const double factor = peer.getPlatformScaleFactor();
    XSizeHints hints {};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = std::max (1, (int) std::lround (width * factor));
    hints.min_height = hints.max_height = std::max (1, (int) std::lround (height * factor));
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSetWMNormalHints (display, window, &hints);
    // The host reads the hints on a connection of its own: they must have reached the server first.
    juce::X11Symbols::getInstance()->xSync (display, False);
}

struct visibility::connection
{
    ::Display* display = nullptr;
    ~connection()
    {
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
    }
};

visibility::visibility (juce::ComponentPeer& peer) : display (std::make_unique<connection>())
{
    watched = (unsigned long) peer.getNativeHandle();
    auto* own = opendisplay();
    if (own == nullptr || watched == 0)
        return;
    // The same display JUCE is on, through a connection no other thread uses.
    display->display = juce::X11Symbols::getInstance()->xOpenDisplay (DisplayString (own));
    follow();
}

visibility::~visibility() = default;

void visibility::follow()
{
    auto* d = display->display;
    if (d == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    // A window gone while the chain is read only ends the chain early.
    chain.clear();
    destroyed = false;
    ::Window w = (::Window) watched;
    for (;;)
    {
        XWindowAttributes attributes {};
        if (x->xGetWindowAttributes (d, w, &attributes) == 0)
        {
            destroyed = chain.empty();
            break;
        }
        x->xSelectInput (d, w, StructureNotifyMask);
        chain.emplace_back ((unsigned long) w, attributes.map_state != IsUnmapped);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (d, w, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            x->xFree (children);
        if (parent == 0 || parent == root)
            break;
        w = parent;
    }
    x->xSync (d, False);
}

bool visibility::viewable()
{
    auto* d = display->display;
    if (d == nullptr)
        return true;
    auto* x = juce::X11Symbols::getInstance();
    bool reread = false;
    while (x->xPending (d) > 0)
    {
        XEvent event {};
        x->xNextEvent (d, &event);
        const auto at = [&] (::Window w) {
            return std::find_if (chain.begin(), chain.end(), [w] (const auto& link) { return link.first == (unsigned long) w; });
        };
        switch (event.type)
        {
            case MapNotify:
                if (auto link = at (event.xmap.window); link != chain.end())
                    link->second = true;
                break;
            case UnmapNotify:
                if (auto link = at (event.xunmap.window); link != chain.end())
                    link->second = false;
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == (::Window) watched)
                    destroyed = true;
                else if (at (event.xdestroywindow.window) != chain.end())
                    reread = true;
                break;
            // A window of the chain moved to another parent: the ancestors are others now.
            case ReparentNotify: reread = true; break;
            default: break;
        }
    }
    if (reread && ! destroyed)
        follow();
    return ! destroyed && std::all_of (chain.begin(), chain.end(), [] (const auto& link) { return link.second; });
}
} // namespace wavekiln_x11
