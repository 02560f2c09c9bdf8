#include "functions/powerlanes.h"

#include <cmath>

namespace functions
{
// Worked out in long double, so that every entry is the correctly rounded double of its value.
powertables powertables::make()
{
    powertables t {};
    const long double ln2 = std::log (2.0L);
    for (int i = 0; i < 128; ++i)
    {
        t.inverse[i] = 1.0 / (1.0 + i / 128.0);
        t.logarithm[i] = (double) (-std::log ((long double) t.inverse[i]) - (i >= 64 ? ln2 : 0.0L));
    }
    for (int j = 0; j < 64; ++j)
        t.twoto[j] = (double) std::exp2 ((long double) j / 64.0L);
    return t;
}

const powertables powertable = powertables::make();
} // namespace functions
