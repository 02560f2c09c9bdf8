// Any text as a pasted preset: the program ends either exactly as it was or as the text says, never half
// written, and every program value is a finite number.
#include "fuzzprocessor.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzprocessor();
    const auto text = fuzztext (data, std::min (size, (size_t) 4096));
    const int index = size > 0 ? data[0] % 21 : 0; // 20 is no program at all
    const char separator = size > 1 && data[1] % 3 == 0 ? ';' : ',';

    const auto before = p.get_preset (index, ',');
    p.set_preset (text, index, separator, (size % 2) == 0);
    const auto after = p.get_preset (index, ',');

    if (index == 20)
        FUZZ_REQUIRE (before.isEmpty() && after.isEmpty());
    else
        for (float v : p.model.program (index).values)
            FUZZ_REQUIRE (std::isfinite (v));

    // A text that reads back must read back the same.
    if (after != before && index < 20)
    {
        p.set_preset (after, 19 - (index % 19), ',', false);
        FUZZ_REQUIRE (p.get_preset (19 - (index % 19), ',') == after);
    }
    p.is_valid_preset_string (text, separator);
    return 0;
}
