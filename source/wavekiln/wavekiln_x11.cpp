// The display's connection, to see whether Xlib holds events it has read already.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Needs JUCE's headers first.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "wavekiln/wavekiln_x11.h"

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
