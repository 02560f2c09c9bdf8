#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

namespace clapadapter
{
// Whether a zero-ended text is well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing beyond U+10FFFF. JUCE reads malformed UTF-8 past the end of its buffer, so a host's text
// must pass here before it becomes a juce::String.
inline bool isutf8 (const char* text)
{
    const auto* p = reinterpret_cast<const uint8_t*> (text);
    while (*p != 0)
    {
        const uint8_t lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        uint32_t code = 0, least = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            more = 1, code = lead & 0x1fu, least = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            more = 2, code = lead & 0x0fu, least = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            more = 3, code = lead & 0x07u, least = 0x10000;
        else
            return false;
        for (int i = 0; i < more; ++i, ++p)
        {
            if ((*p & 0xc0) != 0x80) // also stops at the terminating zero
                return false;
            code = (code << 6) | (*p & 0x3fu);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }
    return true;
}

// Copies UTF-8 text into a host's buffer of `size` bytes, zero-ended, cut where it must be at a character's start.
inline void copyutf8 (const std::string& utf8, char* out, uint32_t size)
{
    if (size == 0)
        return;
    size_t n = std::min ((size_t) size - 1, utf8.size());
    while (n > 0 && n < utf8.size() && ((unsigned char) utf8[n] & 0xc0) == 0x80)
        --n; // never cut a character in half
    std::memcpy (out, utf8.data(), n);
    out[n] = 0;
}
} // namespace clapadapter
