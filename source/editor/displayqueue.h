#pragma once

// Runs the display's events that Xlib has already read off the connection, and sends the requests it still holds.
// Xlib reads events into its own queue during any call on the display (the render thread's swaps among them), after
// which the connection is no longer readable although events wait; a host whose loop runs JUCE only when the
// connection is readable (LV2's idle callback, a run loop) would leave them there until the next event arrives, and
// a window created meanwhile (the right-click menu) would not appear at all. Message thread only.
void rundisplayqueue();
