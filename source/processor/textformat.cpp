#include "processor/textformat.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace textformat
{
namespace
{
template <typename... Args>
juce::String tochars (double value, Args... args)
{
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, args...);
    if (result.ec != std::errc())
        return "0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}
} // namespace

juce::String fixed (double value, int decimals)
{
    return tochars (value, std::chars_format::fixed, decimals);
}

juce::String general (double value)
{
    return tochars (value, std::chars_format::general, 6);
}

juce::String roundedinteger (double value)
{
    const double r = std::round (value);
    if (! (r > (double) std::numeric_limits<long long>::min()))
        return juce::String (std::numeric_limits<long long>::min());
    if (! (r < (double) std::numeric_limits<long long>::max()))
        return juce::String (std::numeric_limits<long long>::max());
    return juce::String ((long long) r);
}

double leadingnumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    const double x = juce::CharacterFunctions::readDoubleValue (p);
    return std::isnan (x) ? 0.0 : x;
}

int leadinginteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    while (p.isDigit())
    {
        v = std::min (v * 10 + (long long) (*p - '0'), (long long) std::numeric_limits<int>::max() + 1);
        ++p;
    }
    v = negative ? -v : v;
    return (int) std::clamp (v, (long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max());
}

double limit (double x, double lo, double hi, double fallback)
{
    if (std::isnan (x))
        return fallback;
    return std::clamp (x, lo, hi);
}
} // namespace textformat
