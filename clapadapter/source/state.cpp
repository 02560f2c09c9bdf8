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
    juce::MemoryBlock block;
    char buffer[4096];
    for (;;)
    {
        const int64_t n = stream->read (stream, buffer, sizeof (buffer));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        block.append (buffer, (size_t) n);
    }
    if (block.isEmpty() || block.getSize() > (size_t) std::numeric_limits<int>::max())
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
} // namespace clapadapter
