// How the LV2 build follows a control port: a host's change is taken once; the editor's own values, handed back
// by the host after the editor wrote them, are not taken again (a late step of a drag would pull the knob back),
// and after that short while a host's change is taken as before.
#include "lv2/portfollow.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (portfollow, takes_a_hosts_changes_once_and_not_the_editors_values_handed_back)
{
    constexpr int64_t quiet = 12000, block = 512;
    portfollow port;
    port.startfrom (0.32f);
    int64_t now = 0;
    const auto next = [&] (float value) {
        const bool taken = port.take (value, now, quiet);
        now += block;
        return taken;
    };

    EXPECT_FALSE (next (0.32f)) << "the default it starts from is no change";
    EXPECT_TRUE (next (0.5f)) << "a host's change";
    EXPECT_FALSE (next (0.5f)) << "the same value again";
    EXPECT_FALSE (next (std::nanf (""))) << "not a number";
    EXPECT_FALSE (next (0.5f)) << "after a value that was not taken";

    // A drag in the editor: three steps written, handed back a block or two late, out of step with the plug-in.
    for (const float step : { 0.6f, 0.7f, 0.8f })
    {
        port.wrote (step);
        EXPECT_FALSE (next (step - 0.1f)) << step;
    }
    const int64_t lastwrite = now - block;
    while (now < lastwrite + quiet)
        EXPECT_FALSE (next (0.8f));
    EXPECT_TRUE (next (0.2f)) << "a host's change once the editor is still";
    EXPECT_TRUE (next (0.8f)) << "the host moving it back to the editor's last value";
}

TEST (portfollow, a_hosts_change_while_the_editor_writes_is_taken_once_the_editor_is_still)
{
    constexpr int64_t quiet = 12000, block = 512;
    struct order
    {
        const char* what;
        float handedback; // what the port holds after the editor's write of 0.6
        float then;       // and a few blocks later, before the quiet while is over
        bool taken;       // whether the plug-in takes it once that while is over
    };
    for (const auto& o : { order { "the host moved it after the return", 0.6f, 0.9f, true },
                           order { "the host moved it before the return came", 0.9f, 0.9f, true },
                           order { "only the editor's value came back", 0.6f, 0.6f, false },
                           order { "the host moved it and back to the editor's value", 0.9f, 0.6f, false },
                           order { "the host moved it to the value it held before", 0.6f, 0.5f, true } })
    {
        portfollow port;
        port.startfrom (0.5f);
        int64_t now = 0;
        port.wrote (0.6f);
        int taken = 0;
        for (int b = 0; now < 3 * quiet; ++b, now += block)
            taken += port.take (b < 4 ? o.handedback : o.then, now, quiet) ? 1 : 0;
        EXPECT_EQ (taken, o.taken ? 1 : 0) << o.what;
    }
}
