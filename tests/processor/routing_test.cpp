#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace juce
{
// JUCE's own step of the message loop, as a host's event loop runs it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct routing : processorfixture, testing::Test
{
    routing()
    {
        prepare (44100.0, 512, 2);
        silence (2, 512);
    }
    TWNDLAudioProcessor& p() { return *processor; }
};
} // namespace

TEST_F (routing, ramped_rows_get_a_target_at_the_next_block)
{
    set ("feedback", 0.9f);
    auto& smoother = p().engine.ramps.rows[row::feedback];
    EXPECT_EQ (smoother.getTargetValue(), 0.5f) << "nothing reaches the engine in the middle of a block";

    p().takeparameterchanges();
    EXPECT_EQ (smoother.getTargetValue(), 0.9f);
    EXPECT_TRUE (smoother.isSmoothing());
    EXPECT_EQ (p().engine.live[row::feedback], 0.5f) << "the live value follows the ramp, not the target";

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
    silence (2, 64);
    EXPECT_FLOAT_EQ (p().engine.live[row::modfreq], 0.8f);
    EXPECT_EQ (p().engine.live[row::sync], 5.0f);
    EXPECT_FLOAT_EQ (p().engine.live[row::pitch], -7.0f);
}

TEST_F (routing, hold_twice_starts_one_ramp)
{
    auto& hold = p().engine.ramps.hold;
    set ("hold", 1.0f);
    p().takeparameterchanges();
    ASSERT_TRUE (hold.isSmoothing());
    for (int i = 0; i < 40; ++i)
        hold.getNextValue();
    const float halfway = hold.getCurrentValue();

    set ("hold", 0.0f);
    set ("hold", 1.0f);
    set ("hold", 1.0f);
    p().takeparameterchanges();
    EXPECT_EQ (hold.getCurrentValue(), halfway);

    // 88 samples in all, as if nothing had happened.
    for (int i = 0; i < 47; ++i)
        hold.getNextValue();
    EXPECT_LT (hold.getCurrentValue(), 1.0f);
    EXPECT_EQ (hold.getNextValue(), 1.0f);
    EXPECT_EQ (p().switches.holdtarget, 1.0f);
}

TEST_F (routing, changes_outside_a_glide_edit_the_current_program)
{
    set ("time", 0.7f);
    set ("pingpong", -0.25f);
    const auto& program = p().programs[0].values;
    EXPECT_FLOAT_EQ (program[row::time], 0.7f);
    EXPECT_FLOAT_EQ (program[row::pingpong], -0.25f);
    EXPECT_EQ (p().programs[1].values, pluginpreset().values);

    // Switches are never stored in a program.
    set ("hold", 1.0f);
    set ("oversampling", 0.0f);
    EXPECT_EQ (p().programs[0].values[row::time], program[row::time]);
}

TEST_F (routing, a_running_glide_keeps_intermediate_values_out_of_the_program)
{
    p().glidestage = 0.5f;
    p().glidefixed[row::pingpostfeedback] = true;
    set ("time", 0.9f);
    set ("pingpostfeedback", 0.0f);
    EXPECT_FLOAT_EQ (p().programs[0].values[row::time], 0.32f);
    EXPECT_EQ (p().programs[0].values[row::pingpostfeedback], 0.0f) << "rows the switch set at once are stored";
    p().glidestage = 0.0f;
}

TEST_F (routing, oversampling_switch_lands_between_blocks)
{
    ASSERT_TRUE (p().engine.oversampling());
    EXPECT_EQ (p().engine.limiterrate(), 88200);

    set ("oversampling", 0.0f);
    EXPECT_FALSE (p().switches.oversamplingon);
    EXPECT_TRUE (p().engine.oversampling()) << "the running block keeps its rate";

    silence (2, 32);
    EXPECT_FALSE (p().engine.oversampling());
    EXPECT_EQ (p().engine.limiterrate(), 44100);
    EXPECT_DOUBLE_EQ (p().engine.dccoefficient(), 1.0 - 31.5 / 44100.0);

    set ("oversampling", 1.0f);
    silence (2, 32);
    EXPECT_TRUE (p().engine.oversampling());
    EXPECT_DOUBLE_EQ (p().engine.dccoefficient(), 1.0 - 31.5 / 88200.0);
}

TEST_F (routing, randomize_on_each_rising_edge)
{
    p().rng.setSeed (1234);
    const auto before = p().programs[0].values;
    set ("randomize", 1.0f);
    const auto first = p().programs[0].values;
    EXPECT_NE (first, before);

    set ("randomize", 0.0f);
    EXPECT_EQ (p().programs[0].values, first) << "switching off does nothing";

    set ("randomize", 1.0f);
    EXPECT_NE (p().programs[0].values, first);
}

TEST_F (routing, randomize_automated_off_the_message_thread_runs_on_it)
{
    // A host automating the switch does so on its audio thread: nothing is drawn there, and the message thread's
    // next tick does the randomizing.
    p().rng.setSeed (99);
    const auto before = p().programs[0].values;
    std::thread audio ([this] { set ("randomize", 1.0f); });
    audio.join();
    EXPECT_EQ (p().programs[0].values, before);
    EXPECT_TRUE (p().randomizer.waiting());

    for (int i = 0; i < 300 && p().randomizer.waiting(); ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    EXPECT_FALSE (p().randomizer.waiting());
    EXPECT_NE (p().programs[0].values, before);
}

TEST_F (routing, a_state_restored_after_an_automated_randomize_stands)
{
    // The switch automated off the message thread, then the host restores a state before the message thread's
    // next tick: the restored values stand, nothing is drawn over them afterwards.
    set ("time", 0.4f);
    set ("modamp", 0.15f);
    juce::MemoryBlock state;
    p().getStateInformation (state);
    const auto saved = p().programs[0].values;
    set ("time", 0.9f);
    std::thread audio ([this] { set ("randomize", 1.0f); });
    audio.join();
    ASSERT_TRUE (p().randomizer.waiting());
    p().setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 20; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    EXPECT_FALSE (p().randomizer.waiting());
    EXPECT_EQ (p().programs[0].values, saved);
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
        processorfixture f;
        f.plain (0.05f);
        f.set ("reverse", 1.0f);
        f.set ("pingpong", c.pingpong);
        f.set ("pingpostfeedback", 0.0f);
        f.prepare (48000.0, 256, c.channels);
        for (int i = 0; i < 20; ++i)
            f.silence (c.channels, 251);
        const auto before = f.processor->engine.reversecounters();
        ASSERT_NE (before.front(), before.back()) << "the readers drifted apart";

        f.set ("pingpostfeedback", 1.0f);
        f.processor->takeparameterchanges();
        EXPECT_EQ (f.processor->engine.reversecounters(), std::vector<int> ((size_t) c.channels, before[c.source]))
            << c.channels << " channels, ping-pong " << c.pingpong;
    }
}

TEST_F (routing, a_host_value_taken_without_announcement_acts_once)
{
    // A CLAP host's value is handed to the processor on the audio thread and announced to the listeners later, on
    // the main thread.
    auto& smoother = p().engine.ramps.rows[row::time];
    const float before = real ("time");
    p().sethostvalue (row::time, 0.8f);
    EXPECT_FLOAT_EQ (real ("time"), 0.8f);
    p().takeparameterchanges();
    EXPECT_FLOAT_EQ (smoother.getTargetValue(), 0.8f);
    EXPECT_FLOAT_EQ (p().programs[0].values[row::time], 0.8f);

    // A knob set back to where it stood before reaches the engine, though the parameter tree never heard of 0.8.
    set ("time", before);
    p().takeparameterchanges();
    EXPECT_FLOAT_EQ (smoother.getTargetValue(), before);

    // The later announcement of a value already taken changes nothing: the switch randomizes once.
    p().rng.setSeed (5);
    p().sethostvalue (TWNDLAudioProcessor::randomizeindex, 1.0f);
    const auto first = p().programs[0].values;
    EXPECT_NE (first[row::time], before);
    parameter ("randomize").sendValueChangedMessageToListeners (1.0f);
    EXPECT_EQ (p().programs[0].values, first);
}
