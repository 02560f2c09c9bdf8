// Any text typed for any parameter, and any value shown for it: the eighteen converters never fail, never give a
// value outside the parameter's range, and never give NaN. Any bytes a host passes as a typed text: the CLAP
// adapter's UTF-8 check passes exactly the well-formed text, and the processor either refuses a text or reads it
// as a value within 0..1.
#include "../../clapadapter/source/utf8.h"
#include "fuzzprocessor.h"
#include "state/converters.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
void within (float v, float lo, float hi)
{
    FUZZ_REQUIRE (std::isfinite (v) && v >= lo && v <= hi);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const size_t used = std::min (size, (size_t) 1024);
    const std::string raw (reinterpret_cast<const char*> (data), used);
    const auto valid = textformat::validutf8 (raw.data(), raw.size());
    const auto text = juce::String::fromUTF8 (valid.data(), (int) valid.size());

    within (fromlength (text), 0.0f, 1.0f);
    within ((float) fromen (text), 0.0f, 16.0f);
    within (fromnormalized (text), 0.0f, 1.0f);
    within (fromspeed (text), 0.0f, 1.0f);
    within (fromcenter (text), -1.0f, 1.0f);
    within (frompitch (text), -24.0f, 24.0f);
    within (fromcutoff (text), 0.0f, 1.0f);
    frompost (text);
    frombool (text);

    // The bytes up to the first zero, as a host hands them over: well-formed exactly when the repair leaves them be.
    const std::string hosttext (raw.c_str());
    const bool wellformed = clapadapter::isutf8 (hosttext.c_str());
    FUZZ_REQUIRE (wellformed == (textformat::validutf8 (hosttext.data(), hosttext.size()) == hosttext));
    if (wellformed)
    {
        auto& p = fuzzprocessor();
        const auto typed = juce::String::fromUTF8 (hosttext.c_str());
        for (int i = 0; i < TWNDLAudioProcessor::parametercount; ++i)
            if (const auto v = p.valuefortext (i, typed))
                within (*v, 0.0f, 1.0f);
    }

    // The first bytes as a value, anything a float can hold, and the rest as the allowed length.
    float v = 0.0f;
    if (size >= sizeof (v))
        std::memcpy (&v, data, sizeof (v));
    const int length = size > 5 ? (int) data[4] - 8 : 1024;
    for (const auto& shown : { tolength (v, length), tonormalized (v, length), tospeed (v, length), tocenter (v, length),
                               topitch (v, length), tocutoff (v, length), toen ((int) (size % 40) - 20, length),
                               topost (size % 2 == 0, length), tobool (size % 3 == 0, length) })
        FUZZ_REQUIRE (shown.isNotEmpty());
    return 0;
}
