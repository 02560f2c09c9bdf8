// Any block of bytes as a saved host state: no crash, no leak, no undefined behaviour, and the next save is always
// the well-formed 264-line layout with parameters in range.
#include "fuzzprocessor.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzprocessor();
    p.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    FUZZ_REQUIRE (saved.getSize() > 0 && static_cast<const char*> (saved.getData())[saved.getSize() - 1] == 0);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()), (int) saved.getSize() - 1);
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
    return 0;
}
