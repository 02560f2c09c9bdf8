#include "editorview.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace juce
{
// JUCE's own step of the message loop: one message, or none when the queue is empty and the flag says so.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void editorview::tolerate_x_errors()
{
    // As hosts do, X errors are noted rather than ending the process: on a bare X server without a window manager,
    // window-manager properties the editor's window asks about do not exist.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

editorview::editorview (TWNDLAudioProcessor& processor) : owner (processor)
{
    tolerate_x_errors();
    view.reset (dynamic_cast<TWNDLAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    jassert (view != nullptr);
    view->setTopLeftPosition (0, 0);
    view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view->setVisible (true);
}

editorview::~editorview()
{
    owner.editorBeingDeleted (view.get());
    view.reset();
}

void editorview::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool editorview::frames (int count, int timeout)
{
    const int target = view->frames.load() + count;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout;
    // A still picture asks for no frames of its own: where none has come for about a tick, one is asked for here,
    // so the frames waited for come at the pace the editor's timer would draw them.
    int seen = view->frames.load();
    auto since = juce::Time::getMillisecondCounter();
    while (view->frames.load() < target)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now > end)
            return false;
        if (view->frames.load() != seen)
        {
            seen = view->frames.load();
            since = now;
        }
        else if (now - since > (juce::uint32) wavekiln_gui::tick_ms + 5)
        {
            view->context.triggerRepaint();
            since = now;
        }
        pump (2);
    }
    return true;
}

juce::Image editorview::snapshot (int timeout)
{
    auto picture = std::make_shared<juce::Image>();
    auto done = std::make_shared<std::atomic<bool>> (false);
    view->request_snapshot ([picture, done] (juce::Image image) {
        *picture = image;
        *done = true;
    });
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout;
    while (! done->load() && juce::Time::getMillisecondCounter() < end)
        pump (2);
    if (! done->load())
    {
        view->request_snapshot ({});
        return {};
    }
    return *picture;
}
