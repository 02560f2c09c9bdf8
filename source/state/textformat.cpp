/*
 * Converts between numbers and text through std::to_chars and std::from_chars, which ignore the
 * locale, and turns raw bytes into valid UTF-8. The writers of fractional numbers share one helper
 * that formats into a fixed buffer. The readers come in two kinds: the leading ones are lenient,
 * giving 0 for a text without a number and a limit or infinity for one too large, while the strict
 * ones throw, which statereader::read turns into a failed read.
 */
#include "state/textformat.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace textformat
{
namespace
{
// The largest double has 309 digits before the point, so with sign and point the buffer leaves
// room for 89 decimals; a text that does not fit becomes "0".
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

juce::String exact (float value)
{
    // Nine significant digits tell every float apart.
    for (int digits = 6; digits < 9; ++digits)
    {
        // 0.32f widens to 0.3199999928..., which six digits write as 0.32; that reads back to the
        // same float, so the loop ends at once. NaN equals nothing and falls through to nine
        // digits.
        const auto text = tochars (value, std::chars_format::general, digits);
        const auto utf8 = text.toStdString();
        float back = 0.0f;
        const auto result = std::from_chars (utf8.data(), utf8.data() + utf8.size(), back);
        if (result.ec == std::errc() && back == value)
            return text;
    }
    return tochars (value, std::chars_format::general, 9);
}

juce::String decimal (float value)
{
    const auto text = exact (value);
    return text.containsAnyOf (".eEn") ? text : text + ".0";
}

juce::String roundedinteger (double value)
{
    const double r = std::round (value);
    // Written as a negation so that NaN also ends here and never reaches the cast, which would be
    // undefined for it.
    if (! (r > (double) std::numeric_limits<long long>::min()))
        return juce::String (std::numeric_limits<long long>::min());
    // The maximum, 2^63 - 1, rounds up to 2^63 as a double, so a value equal to it would already
    // overflow the cast.
    if (! (r < (double) std::numeric_limits<long long>::max()))
        return juce::String (std::numeric_limits<long long>::max());
    return juce::String ((long long) r);
}

double leadingnumber (const juce::String& text)
{
    // Read here rather than by JUCE's reader, which overflows an int on a long exponent: spaces, a sign, "inf",
    // digits with one point, and an exponent (only after a digit, as JUCE reads it).
    const std::string s = text.toStdString();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';

    const auto word = [&] (const char* w) { return s.size() - i >= 3 && juce::String (s.substr (i, 3)).equalsIgnoreCase (w); };
    if (word ("inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (word ("nan"))
        return 0.0;

    std::string number;
    bool digits = false, point = false;
    for (; i < s.size(); ++i)
    {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && ! point)
            point = true;
        else
            break;
        number.push_back (s[i]);
    }
    if (! digits)
        return 0.0;

    bool upward = true;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '-' || s[j] == '+'))
        {
            upward = s[j] == '+';
            exponent.push_back (s[j++]);
        }
        const size_t first = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            exponent.push_back (s[j++]);
        if (j > first)
            number += exponent;
    }

    double value = 0.0;
    const auto result = std::from_chars (number.data(), number.data() + number.size(), value);
    // from_chars leaves the value untouched when it is out of range, so the exponent's sign
    // decides: 1e400 gives infinity, 1e-400 gives 0.
    if (result.ec == std::errc::result_out_of_range)
        value = upward ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

bool startswithnumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '.')
        ++p;
    return p.isDigit() || juce::String (p).startsWithIgnoreCase ("inf");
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
        // Capping at every step keeps v * 10 from overflowing however many digits follow. The cap
        // is 2147483648, one above the int maximum, so that its negation is exactly the int
        // minimum.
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
    // from_chars takes no plus sign, so one is skipped here; before a second sign it is kept, so
    // "+-5" is refused instead of reading as -5.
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
    // from_chars accepts "inf" and "nan" as numbers, so they have to be caught after the
    // conversion.
    if (! std::isfinite (v))
        throw std::invalid_argument ("stof: not a finite number");
    return v;
}

std::string validutf8 (const char* data, size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*> (data);
    std::string out;
    out.reserve (size);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char c = b[i];
        int length = 0;
        std::uint32_t code = 0;
        if (c < 0x80)
            length = 1, code = c;
        else if (c >= 0xc2 && c <= 0xdf)
            length = 2, code = c & 0x1fu;
        else if (c >= 0xe0 && c <= 0xef)
            length = 3, code = c & 0x0fu;
        else if (c >= 0xf0 && c <= 0xf4)
            length = 4, code = c & 0x07u;

        // The length is checked before the loop reads ahead, so a sequence cut off at the end is
        // never read past size. Bytes that cannot start a sequence keep length 0 and fail here
        // too.
        bool good = length > 0 && i + (size_t) length <= size;
        for (int k = 1; good && k < length; ++k)
        {
            good = (b[i + (size_t) k] & 0xc0) == 0x80;
            code = (code << 6) | (b[i + (size_t) k] & 0x3fu);
        }
        // No overlong forms, no surrogates, nothing beyond the last code point.
        good = good && ! (length == 3 && code < 0x800) && ! (length == 4 && (code < 0x10000 || code > 0x10ffff))
               && ! (code >= 0xd800 && code <= 0xdfff);

        if (good)
        {
            out.append (data + i, (size_t) length);
            i += (size_t) length;
        }
        else
        {
            out.push_back ('?');
            // Steps over one byte only, since the next may start a good character: E2 41 becomes
            // "?A".
            ++i;
        }
    }
    return out;
}

double limit (double x, double lo, double hi, double fallback)
{
    // std::clamp would hand a NaN back unchanged, as its comparisons with one are false.
    if (std::isnan (x))
        return fallback;
    return std::clamp (x, lo, hi);
}
} // namespace textformat
