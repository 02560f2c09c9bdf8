#include "engine/functions/powerlanes.h"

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
        const double inverse = 1.0 / (1.0 + i / 128.0);
        t.steps[2 * i] = inverse;
        t.steps[2 * i + 1] = (double) (-std::log ((long double) inverse) - (i >= 64 ? ln2 : 0.0L));
    }
    for (int j = 0; j < 64; ++j)
        t.twoto[j] = (double) std::exp2 ((long double) j / 64.0L);
    return t;
}

const powertables powertable = powertables::make();
} // namespace functions
