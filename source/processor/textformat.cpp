/*
 * Formats fractions with std::to_chars, whose output ignores the locale, and reads numbers in two
 * ways. leadingnumber and leadinginteger take what they can from the start of a text and give 0
 * when it holds no number; readint and readfloat throw instead, with a message that
 * presettext::read passes on as its failure.
 */
#include "processor/textformat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace textformat
{
namespace
{
template <typename... Args>
juce::String tochars (double value, Args... args)
{
    // The largest double has 309 digits before the point, so with sign and point up to 89 decimals
    // fit.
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
    // Negated so that NaN lands here too: converting it to an integer is undefined.
    if (! (r > (double) std::numeric_limits<long long>::min()))
        return juce::String (std::numeric_limits<long long>::min());
    // As a double the maximum rounds up to 2^63, one too many for the cast, so r must be strictly
    // below it.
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
        // Stopping at 2147483648 keeps long digit strings from overflowing and still lets
        // -2147483648 through.
        v = std::min (v * 10 + (long long) (*p - '0'), (long long) std::numeric_limits<int>::max() + 1);
        ++p;
    }
    v = negative ? -v : v;
    return (int) std::clamp (v, (long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max());
}

namespace
{
// Where the number of a field starts: after leading white space and a plus sign.
const char* numberstart (const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    // from_chars accepts no plus sign; "+-5" keeps its plus and is refused.
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

template <typename T>
T readnumber (const std::string& text, const char* what)
{
    const char* first = numberstart (text);
    const char* last = text.c_str() + text.size();
    T value {};
    const auto result = std::from_chars (first, last, value);
    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument (what);
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range (what);
    return value;
}
} // namespace

int readint (const std::string& text)
{
    return readnumber<int> (text, "stoi");
}

float readfloat (const std::string& text)
{
    const float v = readnumber<float> (text, "stof");
    // from_chars also reads "inf" and "nan".
    if (! std::isfinite (v))
        throw std::invalid_argument ("stof: not a finite number");
    return v;
}

double limit (double x, double lo, double hi, double fallback)
{
    // std::clamp would hand NaN back unchanged.
    if (std::isnan (x))
        return fallback;
    return std::clamp (x, lo, hi);
}
} // namespace textformat
