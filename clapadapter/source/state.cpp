#include "plugin.h"

// The processor's state through the host's streams, which may take or give a few bytes at a time.
namespace clapadapter
{
bool plugin::save (const clap_ostream_t* stream)
{
    jassert (ismainthread());
    if (stream == nullptr)
        return false;
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return write (stream, block);
}

// A purpose the extension does not name (a host newer than this adapter) is saved and loaded as a project: that is
// the whole state, which serves any purpose.
bool plugin::savefor (const clap_ostream_t* stream, uint32_t context)
{
    jassert (ismainthread());
    using purpose = extendedprocessor::statepurpose;
    if (stream == nullptr)
        return false;
    if (extended == nullptr)
        return save (stream);
    juce::MemoryBlock block;
    extended->savestate (block, context == CLAP_STATE_CONTEXT_FOR_PRESET      ? purpose::preset
                                : context == CLAP_STATE_CONTEXT_FOR_DUPLICATE ? purpose::duplicate
                                                                              : purpose::project);
    return write (stream, block);
}

bool plugin::write (const clap_ostream_t* stream, const juce::MemoryBlock& block) const
{
    const auto* data = static_cast<const char*> (block.getData());
    uint64_t written = 0;
    while (written < block.getSize())
    {
        const int64_t n = stream->write (stream, data + written, block.getSize() - written);
        if (n <= 0)
            return false;
        written += (uint64_t) n;
    }
    return true;
}

bool plugin::load (const clap_istream_t* stream)
{
    jassert (ismainthread());
    if (stream == nullptr)
        return false;
    // A state is a few kilobytes: a stream that goes on past the largest one a processor could mean (a host's
    // damaged or endless stream) is refused as it is read, before it fills the memory.
    juce::MemoryBlock block;
    char buffer[4096];
    for (;;)
    {
        const int64_t n = stream->read (stream, buffer, sizeof (buffer));
        if (n < 0 || n > (int64_t) sizeof (buffer))
            return false;
        if (n == 0)
            break;
        if (block.getSize() + (size_t) n > largeststate)
            return false;
        block.append (buffer, (size_t) n);
    }
    if (block.isEmpty())
        return false;
    loadingstate = true;
    bool loaded = true;
    if (extended != nullptr)
        loaded = extended->loadstate (block.getData(), (int) block.getSize());
    else
        processor->setStateInformation (block.getData(), (int) block.getSize());
    loadingstate = false;
    return loaded;
}

// Whatever a state was saved for, it is read as any other: the processor takes what it holds.
bool plugin::loadfor (const clap_istream_t* stream, [[maybe_unused]] uint32_t context)
{
    return load (stream);
}
} // namespace clapadapter
