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

bool plugin::savefor (const clap_ostream_t* stream, uint32_t context)
{
    jassert (ismainthread());
    using purpose = extendedprocessor::statepurpose;
    if (stream == nullptr || context < CLAP_STATE_CONTEXT_FOR_PRESET || context > CLAP_STATE_CONTEXT_FOR_PROJECT)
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

// Whatever a state was saved for, it is read as any other: the processor takes what it holds.
bool plugin::loadfor (const clap_istream_t* stream, uint32_t context)
{
    if (context < CLAP_STATE_CONTEXT_FOR_PRESET || context > CLAP_STATE_CONTEXT_FOR_PROJECT)
        return false;
    return load (stream);
}
} // namespace clapadapter
