// The display's connection, to see whether Xlib holds events it has read already.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Needs JUCE's headers first.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "wavekiln/wavekiln_x11.h"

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
void run_queue()
{
    auto* display = opendisplay();
    if (display == nullptr)
        return;
    // The length is read without the display's lock, which the render thread may hold for a whole swap; a length
    // read a moment too early only leaves the events to the next tick.
    if (QLength (display) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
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

bool viewable (juce::ComponentPeer& peer)
{
    auto* display = opendisplay();
    const auto window = (::Window) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return true;
    // A window the server no longer knows (a host destroyed its own window, and ours inside it, without closing
    // the editor) cannot be seen either.
    XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}
} // namespace wavekiln_x11
