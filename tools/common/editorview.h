#pragma once

#include "editor/editor.h"

#include <memory>

// The plug-in's editor in a window of its own on the display this process runs on (an X server, Xvfb in the tests),
// with the message loop pumped the way a host's event loop pumps it. Used by the snapshot tool, the editor tests
// and the frame benchmark.
class editorview
{
public:
    explicit editorview (TWNDLAudioProcessor& processor);
    ~editorview();

    TWNDLAudioProcessorEditor& editor() const { return *view; }

    // Keeps X errors (a bare X server lacks the window manager's properties) from ending the process.
    static void tolerate_x_errors();

    // Runs the message loop for a while.
    static void pump (int milliseconds);

    // Runs the message loop until `count` more frames have been rendered, asking for them where the picture is still;
    // false if that takes over `timeout` ms.
    // The timeouts only catch an editor that stopped drawing: software rendering on a busy machine can take a
    // few hundred milliseconds a frame.
    bool frames (int count, int timeout = 60000);

    // The window's pixels as the next frame leaves them; an empty image if no frame comes within `timeout` ms.
    juce::Image snapshot (int timeout = 60000);

private:
    TWNDLAudioProcessor& owner;
    std::unique_ptr<TWNDLAudioProcessorEditor> view;
};
