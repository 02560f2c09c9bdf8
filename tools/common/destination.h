#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where a render's output may go. It is written beside its destination and moved over it once whole, which would
// replace a device or a pipe with a regular file: so only a new path or a regular file is taken, and a link leads
// to the file it names (which is then written, the link kept).
// The file itself, through every link, or nothing with the reason in `error`.
std::optional<juce::File> outputdestination (const juce::File& file, juce::String& error);

// The part-written file of the render in progress, removed when the process is stopped by SIGINT or SIGTERM (the
// signal then ends it as it would have). One at a time; `release` when it is gone or whole.
namespace interruptcleanup
{
void watch (const juce::File& partwritten);
void release();
} // namespace interruptcleanup
