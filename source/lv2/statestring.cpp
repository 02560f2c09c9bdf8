#include "lv2/statestring.h"

#include <cstring>

bool statestring::valid (const char* text, size_t size)
{
    if (text == nullptr)
        return false;
    const size_t length = strnlen (text, size);
    size_t position = 0, bytes = 0;
    while (position < length && text[position] >= '0' && text[position] <= '9')
    {
        bytes = bytes * 10 + (size_t) (text[position++] - '0');
        if (bytes > largest)
            return false;
    }
    if (position == 0 || position == length || text[position] != '.')
        return false;
    ++position;
    static constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    for (size_t k = position; k < length; ++k)
        if (std::strchr (alphabet, text[k]) == nullptr)
            return false;
    // Each digit holds six bits, and the last one is there for what is left of the bytes.
    return length - position == (bytes * 8 + 5) / 6;
}
