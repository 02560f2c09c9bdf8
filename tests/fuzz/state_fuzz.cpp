// Any block of bytes as a saved host state: no crash, no leak, no undefined behaviour. A block that does not load
// changes nothing; one that loads leaves a state that saves in the well-formed 264-line layout with parameters in
// range, and loading what was saved then saves the same bytes again (a fixed point).
#include "fuzzprocessor.h"

#include <cmath>

namespace
{
juce::MemoryBlock saved (TWNDLAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzprocessor();
    const auto before = saved (p);
    if (! p.loadstate (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max())))
    {
        FUZZ_REQUIRE (saved (p) == before);
        return 0;
    }

    const auto once = saved (p);
    FUZZ_REQUIRE (once.getSize() > 0 && static_cast<const char*> (once.getData())[once.getSize() - 1] == 0);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (once.getData()), (int) once.getSize() - 1);
    FUZZ_REQUIRE (text.endsWith ("\n"));
    juce::StringArray lines;
    lines.addTokens (text.dropLastCharacters (1), "\n", "");
    FUZZ_REQUIRE (lines.size() == 264);
    FUZZ_REQUIRE (p.getCurrentProgram() >= 0 && p.getCurrentProgram() < 20);

    for (auto* parameter : p.getParameters())
    {
        const float v = parameter->getValue();
        FUZZ_REQUIRE (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
    }

    FUZZ_REQUIRE (p.loadstate (once.getData(), (int) once.getSize()));
    FUZZ_REQUIRE (saved (p) == once);
    return 0;
}
