// The parameters' numbers in their units, as hosts that show a control's number get them: every value comes back
// from its number, the ranges' ends are the numbers' ends, lowpass off stays exactly off, and a number says what
// the host's text for the same value says.
#include "state/converters.h"
#include "state/hostparameters.h"
#include "state/textformat.h"
#include "state/unitvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (unitvalues, every_value_comes_back_from_its_number_and_the_ends_meet)
{
    for (int index = 0; index < hostparameters::count; ++index)
    {
        const float low = index < presetvaluecount ? parameterrows[(size_t) index].rangemin : 0.0f;
        const float high = index < presetvaluecount ? parameterrows[(size_t) index].rangemax : 1.0f;
        const auto shape = unitvalues::of (index);
        const float ends[] = { unitvalues::fromvalue (index, low), unitvalues::fromvalue (index, high) };
        EXPECT_FLOAT_EQ (std::min (ends[0], ends[1]), shape.lowest) << index;
        EXPECT_FLOAT_EQ (std::max (ends[0], ends[1]), shape.highest) << index;
        for (int k = 0; k <= 100; ++k)
        {
            const float value = low + (high - low) * (float) k / 100.0f;
            EXPECT_NEAR (unitvalues::tovalue (index, unitvalues::fromvalue (index, value)), value, 2e-6f * (high - low))
                << index << " at " << value;
        }
        // Numbers beyond the range are its ends; no number stays none.
        const float huge = std::numeric_limits<float>::max();
        EXPECT_FLOAT_EQ (unitvalues::tovalue (index, huge), unitvalues::tovalue (index, shape.highest)) << index;
        EXPECT_FLOAT_EQ (unitvalues::tovalue (index, -huge), unitvalues::tovalue (index, shape.lowest)) << index;
        EXPECT_TRUE (std::isnan (unitvalues::tovalue (index, std::nanf (""))));
    }
    EXPECT_EQ (unitvalues::tovalue (row::lowpass, unitvalues::fromvalue (row::lowpass, 0.0f)), 0.0f) << "off turned on";
    EXPECT_EQ (unitvalues::tovalue (row::pitch, unitvalues::fromvalue (row::pitch, 0.0f)), 0.0f);
    EXPECT_EQ (unitvalues::tovalue (row::pingpong, 0.0f), 0.0f);
}

TEST (unitvalues, a_number_says_what_the_hosts_text_says)
{
    for (int k = 0; k <= 50; ++k)
    {
        const float v = (float) k / 50.0f;
        EXPECT_EQ (textformat::roundedinteger (unitvalues::fromvalue (row::time, v)) + "ms", tolength (v, 100)) << v;
        EXPECT_EQ (textformat::fixed (unitvalues::fromvalue (row::modfreq, v), 1) + "hz", tospeed (v, 100)) << v;
        if (v > 0.0f)
            EXPECT_EQ (textformat::roundedinteger (unitvalues::fromvalue (row::lowpass, v)) + "hz", tocutoff (v, 100)) << v;
        // Percentages as a host shows them: 0.15 is 15, not 15.000001.
        EXPECT_EQ (unitvalues::fromvalue (row::feedback, v), (float) k * 2.0f);
        EXPECT_NEAR (unitvalues::fromvalue (row::pingpong, 2.0f * v - 1.0f), 200.0f * v - 100.0f, 1e-4f);
    }
}
