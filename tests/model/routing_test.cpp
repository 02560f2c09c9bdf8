#include "modelrig.h"

#include <gtest/gtest.h>

#include <thread>

namespace juce
{
// JUCE's own step of the message loop, as a host's event loop runs it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct routing : modelrig, testing::Test
{
    routing() { silence (512); }

    // Runs the message loop until `done` or about a second and a half has passed.
    template <typename condition>
    void dispatchuntil (condition done, int rounds = 300)
    {
        for (int i = 0; i < rounds && ! done(); ++i)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);
    }
};
} // namespace

TEST_F (routing, ramped_rows_get_a_target_at_the_next_block)
{
    set ("feedback", 0.9f);
    auto& smoother = engine.ramps.rows[row::feedback];
    EXPECT_EQ (smoother.getTargetValue(), 0.5f) << "nothing reaches the engine in the middle of a block";

    model.take (engine);
    EXPECT_EQ (smoother.getTargetValue(), 0.9f);
    EXPECT_TRUE (smoother.isSmoothing());
    EXPECT_EQ (engine.live[row::feedback], 0.5f) << "the live value follows the ramp, not the target";

    // The ramp lasts 2 ms: 88 samples at 44.1 kHz.
    for (int i = 0; i < 87; ++i)
        smoother.getNextValue();
    EXPECT_LT (smoother.getCurrentValue(), 0.9f);
    EXPECT_FLOAT_EQ (smoother.getNextValue(), 0.9f);
}

TEST_F (routing, unramped_rows_move_their_live_value_at_once)
{
    set ("modfreq", 0.8f);
    set ("sync", 5.0f);
    set ("pitch", -7.0f);
    silence (64);
    EXPECT_FLOAT_EQ (engine.live[row::modfreq], 0.8f);
    EXPECT_EQ (engine.live[row::sync], 5.0f);
    EXPECT_FLOAT_EQ (engine.live[row::pitch], -7.0f);
}

TEST_F (routing, hold_twice_starts_one_ramp)
{
    auto& hold = engine.ramps.hold;
    set ("hold", 1.0f);
    model.take (engine);
    ASSERT_TRUE (hold.isSmoothing());
    for (int i = 0; i < 40; ++i)
        hold.getNextValue();
    const float halfway = hold.getCurrentValue();

    set ("hold", 0.0f);
    set ("hold", 1.0f);
    set ("hold", 1.0f);
    model.take (engine);
    EXPECT_EQ (hold.getCurrentValue(), halfway);

    // 88 samples in all, as if nothing had happened.
    for (int i = 0; i < 47; ++i)
        hold.getNextValue();
    EXPECT_LT (hold.getCurrentValue(), 1.0f);
    EXPECT_EQ (hold.getNextValue(), 1.0f);
    EXPECT_EQ (model.switches.holdtarget, 1.0f);
}

TEST_F (routing, values_that_are_no_numbers_or_name_no_parameter_change_nothing)
{
    const auto before = values();
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        set ("time", bad);
    for (const int index : { -1, hostparameters::count, 1 << 30 })
        model.set (index, 0.5f);
    set ("no such id", 0.5f);
    EXPECT_EQ (values(), before);
    EXPECT_EQ (model.value (row::time), 0.32f);
}

TEST_F (routing, changes_outside_a_glide_edit_the_current_program)
{
    set ("time", 0.7f);
    set ("pingpong", -0.25f);
    const auto program = values();
    EXPECT_FLOAT_EQ (program[row::time], 0.7f);
    EXPECT_FLOAT_EQ (program[row::pingpong], -0.25f);
    EXPECT_EQ (values (1), pluginpreset().values);

    // Switches are never stored in a program.
    set ("hold", 1.0f);
    set ("oversampling", 0.0f);
    EXPECT_EQ (values(), program);
}

TEST_F (routing, a_running_glide_keeps_intermediate_values_out_of_the_program)
{
    // The switch to program 2 sets its toggle row at once and glides the rest.
    model.selectprogram (2);
    ASSERT_GT (model.glideprogress(), 0.0f);
    set ("time", 0.9f);
    set ("pingpostfeedback", 0.0f);
    EXPECT_FLOAT_EQ (values (2)[row::time], 0.32f);
    EXPECT_EQ (values (2)[row::pingpostfeedback], 0.0f) << "rows the switch set at once are stored";
    EXPECT_EQ (values (0)[row::time], 0.32f) << "nor does the program left behind take them";
}

TEST_F (routing, oversampling_switch_lands_between_blocks)
{
    ASSERT_TRUE (engine.oversampling());
    EXPECT_EQ (engine.limiterrate(), 88200);

    set ("oversampling", 0.0f);
    EXPECT_FALSE (model.switches.oversamplingon);
    EXPECT_TRUE (model.oversamplingchosen());
    EXPECT_TRUE (engine.oversampling()) << "the running block keeps its rate";

    silence (32);
    EXPECT_FALSE (engine.oversampling());
    EXPECT_EQ (engine.limiterrate(), 44100);
    EXPECT_DOUBLE_EQ (engine.dccoefficient(), 1.0 - 31.5 / 44100.0);

    set ("oversampling", 1.0f);
    silence (32);
    EXPECT_TRUE (engine.oversampling());
    EXPECT_DOUBLE_EQ (engine.dccoefficient(), 1.0 - 31.5 / 88200.0);
}

TEST_F (routing, randomize_on_each_rising_edge)
{
    model.rng.setSeed (1234);
    const auto before = values();
    set ("randomize", 1.0f);
    const auto first = values();
    EXPECT_NE (first, before);

    set ("randomize", 0.0f);
    EXPECT_EQ (values(), first) << "switching off does nothing";

    set ("randomize", 1.0f);
    EXPECT_NE (values(), first);
}

TEST_F (routing, randomize_automated_off_the_message_thread_runs_on_it)
{
    // A host automating the switch does so on its audio thread: nothing is drawn there, and the message thread's
    // next tick does the randomizing.
    model.rng.setSeed (99);
    const auto before = values();
    std::thread audio ([this] { set ("randomize", 1.0f); });
    audio.join();
    EXPECT_EQ (values(), before);
    EXPECT_EQ (published, 0);

    dispatchuntil ([&] { return values() != before; });
    EXPECT_NE (values(), before);
}

TEST_F (routing, a_state_restored_after_an_automated_randomize_stands)
{
    // The switch automated off the message thread, then the host restores a state before the message thread's
    // next tick: the restored values stand, nothing is drawn over them afterwards.
    set ("time", 0.4f);
    set ("modamp", 0.15f);
    const auto state = save();
    const auto saved = values();
    set ("time", 0.9f);
    std::thread audio ([this] { set ("randomize", 1.0f); });
    audio.join();
    ASSERT_TRUE (model.load (state.getData(), (int) state.getSize()));

    dispatchuntil ([] { return false; }, 20);
    EXPECT_EQ (values(), saved);
}

TEST (routingreverse, ping_post_switch_lines_up_the_reverse_cycles)
{
    // With the ping-pong before the loop each channel has a time of its own and its reversed reader drifts from
    // the others; moving the ping-pong after the loop lines them all up on the side left at full length, before
    // the next block.
    struct reversecase
    {
        int channels;
        float pingpong;
        size_t source;
    };
    const reversecase cases[] = { { 2, 0.5f, 0 }, { 2, -0.5f, 1 }, { 4, 1.0f, 0 }, { 4, -1.0f, 3 } };
    for (const auto& c : cases)
    {
        modelrig r (48000, 256, c.channels);
        r.set ("time", 0.05f);
        r.set ("modamp", 0.0f);
        r.set ("lowpass", 0.0f);
        r.set ("wet", 1.0f);
        r.set ("oversampling", 0.0f);
        r.set ("reverse", 1.0f);
        r.set ("pingpong", c.pingpong);
        r.set ("pingpostfeedback", 0.0f);
        for (int i = 0; i < 20; ++i)
            r.silence (251);
        const auto before = r.engine.reversecounters();
        ASSERT_NE (before.front(), before.back()) << "the readers drifted apart";

        r.set ("pingpostfeedback", 1.0f);
        r.model.take (r.engine);
        EXPECT_EQ (r.engine.reversecounters(), std::vector<double> ((size_t) c.channels, before[c.source]))
            << c.channels << " channels, ping-pong " << c.pingpong;
    }
}

TEST_F (routing, a_value_announced_twice_acts_once)
{
    // A host's value is taken on the audio thread and announced to everyone later, on the main thread: the
    // switch randomizes once, and a knob that moves and comes back reaches the engine both times.
    model.rng.setSeed (5);
    set ("randomize", 1.0f);
    const auto first = values();
    set ("randomize", 1.0f);
    EXPECT_EQ (values(), first);

    auto& smoother = engine.ramps.rows[row::time];
    set ("time", 0.8f);
    model.take (engine);
    EXPECT_FLOAT_EQ (smoother.getTargetValue(), 0.8f);
    set ("time", 0.3f);
    model.take (engine);
    EXPECT_FLOAT_EQ (smoother.getTargetValue(), 0.3f);
}
