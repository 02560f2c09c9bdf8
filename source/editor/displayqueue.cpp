// The display's connection, to see whether Xlib holds events it has read already.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "editor/displayqueue.h"

void rundisplayqueue()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    // The length is read without the display's lock, which the render thread may hold for a whole swap; a length
    // read a moment too early only leaves the events to the next tick.
    if (QLength (display) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
    juce::X11Symbols::getInstance()->xFlush (display);
}
