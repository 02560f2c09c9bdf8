// The editor's level follower: a little bounce, then at rest on its target.
#include "editor/inertiadampened.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (inertiadampened, overshoots_then_settles)
{
    functions::inertiadampened f;
    f.reset (0.0, 0.9, 1);
    float peak = 0.0f, last = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        last = f.nextvalue (1.0, 0);
        peak = std::max (peak, last);
    }
    EXPECT_GT (peak, 1.0f);
    EXPECT_NEAR (last, 1.0f, 1e-4f);
}
