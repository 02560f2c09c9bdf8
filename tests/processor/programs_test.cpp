// The program interface and the glide between programs, driven tick by tick.
#include "state/sounds.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct glide : processorfixture, testing::Test
{
    glide()
    {
        processor->set_preset ("1,0.9,0,0.15,0.5,0,0,0.5,0,0,0,0.3,0.4,", 2, ',', false);
        processor->set_preset ("1,0.1,0,0.15,0.5,0,1,0.5,0,0,-12,0.3,0.4,", 4, ',', false);
    }

    void tick() const { processor->timerCallback(); }
};
} // namespace

TEST_F (glide, moves_36_percent_per_tick_and_lands_on_the_sixteenth)
{
    auto& p = *processor;
    p.setCurrentProgram (2);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (real ("pingpostfeedback"), 0.0f) << "a toggle row switches at once";
    EXPECT_FLOAT_EQ (real ("time"), 0.32f);

    double expected = 0.32;
    for (int t = 1; t <= 15; ++t)
    {
        tick();
        expected += (0.9 - expected) * 0.36;
        EXPECT_NEAR (real ("time"), expected, 1e-5) << "tick " << t;
        EXPECT_FLOAT_EQ (p.model.program (2).values[row::time], 0.9f) << "the target program is not overwritten";
    }
    EXPECT_TRUE (p.isTimerRunning());
    tick();
    EXPECT_EQ (real ("time"), 0.9f);
    EXPECT_EQ (p.model.glideprogress(), 0.0f);
    EXPECT_FALSE (p.isTimerRunning());
    EXPECT_EQ (p.model.program (2).values[row::time], 0.9f);
    EXPECT_EQ (p.model.program (0).values[row::time], 0.32f) << "the program left behind keeps its values";
}

TEST_F (glide, a_switch_during_a_glide_continues_from_where_it_is)
{
    auto& p = *processor;
    p.setCurrentProgram (2);
    for (int t = 0; t < 4; ++t)
        tick();
    const float reached = real ("time");
    p.setCurrentProgram (4);
    EXPECT_EQ (real ("pingpostfeedback"), 1.0f);
    tick();
    EXPECT_NEAR (real ("time"), reached + (0.1f - reached) * 0.36f, 1e-5);
    for (int t = 0; t < 15; ++t)
        tick();
    EXPECT_FLOAT_EQ (real ("time"), 0.1f);
    EXPECT_FLOAT_EQ (real ("pitch"), -12.0f);
    EXPECT_FALSE (p.isTimerRunning());
}

TEST_F (glide, a_knob_pressed_during_a_glide_leaves_it)
{
    auto& p = *processor;
    p.setCurrentProgram (2);
    tick();

    // Turning a gliding knob lasts only until the next tick and is not stored.
    set ("feedback", 0.95f);
    EXPECT_EQ (p.model.program (2).values[row::feedback], 0.5f);
    tick();
    EXPECT_FLOAT_EQ (real ("feedback"), 0.5f);

    // A pressed knob (the editor marks its row) leaves the glide, and its changes are stored.
    p.model.fixrow (row::time);
    set ("time", 0.2f);
    tick();
    EXPECT_FLOAT_EQ (real ("time"), 0.2f);
    EXPECT_FLOAT_EQ (p.model.program (2).values[row::time], 0.2f);
}

TEST_F (glide, selecting_the_current_program_or_an_invalid_one_does_nothing)
{
    auto& p = *processor;
    const int transactions = p.undomanager.getNumActionsInCurrentTransaction();
    p.setCurrentProgram (0);
    p.setCurrentProgram (20);
    p.setCurrentProgram (-3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.isTimerRunning());
    EXPECT_EQ (p.undomanager.getNumActionsInCurrentTransaction(), transactions);
    EXPECT_EQ (p.getProgramName (-1), "");
    p.changeProgramName (20, "x");
    p.changeProgramName (5, "Five");
    EXPECT_EQ (p.getProgramName (5), "Five");
}

TEST (randomize, only_after_the_engine_exists)
{
    processorfixture f;
    const auto before = f.processor->model.program (0).values;
    f.processor->randomize();
    EXPECT_EQ (f.processor->model.program (0).values, before);
}

TEST (randomize, seeded_runs_repeat)
{
    std::array<float, 12> first {};
    for (int run = 0; run < 2; ++run)
    {
        processorfixture f;
        f.prepare (48000, 512, 2);
        f.silence (2, 512);
        f.processor->model.rng.setSeed (42);
        f.processor->randomize();
        if (run == 0)
            first = f.processor->model.program (0).values;
        else
            EXPECT_EQ (f.processor->model.program (0).values, first);
    }
}

TEST (randomize, proportions)
{
    processorfixture f;
    f.prepare (48000, 512, 2);
    f.silence (2, 512);
    auto& p = *f.processor;
    p.model.rng.setSeed (2024);
    f.set ("wet", 0.77f);
    f.set ("hold", 1.0f);
    f.set ("oversampling", 0.0f);

    const int runs = 4000;
    int syncoff = 0, pitchzero = 0, reversefull = 0, pingkept = 0, octave = 0;
    for (int r = 0; r < runs; ++r)
    {
        // A marker the ping-pong draws would overwrite.
        f.set ("pingpong", -0.123f);
        p.randomize();
        const auto v = p.model.program (0).values;
        syncoff += v[row::sync] == 0.0f;
        pitchzero += v[row::pitch] == 0.0f;
        octave += std::abs (v[row::pitch]) == 12.0f;
        reversefull += v[row::reverse] == 1.0f;
        pingkept += std::abs (v[row::pingpong] + 0.123f) < 1e-6f;
        for (int i = 0; i < 12; ++i)
        {
            const auto& rowinfo = parameterrows[(size_t) i];
            ASSERT_GE (v[(size_t) i], rowinfo.rangemin);
            ASSERT_LE (v[(size_t) i], rowinfo.rangemax);
        }
        ASSERT_FLOAT_EQ (f.real ("wet"), 0.77f);
        ASSERT_EQ (f.real ("hold"), 1.0f);
        ASSERT_EQ (f.real ("oversampling"), 0.0f);
    }
    const auto share = [runs] (int n) { return (double) n / runs; };
    EXPECT_NEAR (share (syncoff), 0.70, 0.03);
    EXPECT_NEAR (share (pitchzero), 0.50, 0.03);
    EXPECT_NEAR (share (reversefull), 0.25, 0.03);
    EXPECT_NEAR (share (pingkept), 0.30, 0.03);
    // Octave up or down without the extra octave: 0.5 * 0.45 * 0.85.
    EXPECT_NEAR (share (octave), 0.5 * 0.45 * 0.85, 0.03);
}

TEST_F (glide, a_load_or_a_paste_ends_the_glide_where_it_lands)
{
    auto& p = *processor;
    processorfixture other;
    other.processor->set_preset ("1,0.6,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", 0, ',', false);
    juce::MemoryBlock state;
    other.processor->getStateInformation (state);

    // Loaded or pasted within half a second of a switch, the new values stand: no tick glides them away.
    for (const bool paste : { false, true })
    {
        SCOPED_TRACE (paste ? "paste" : "load");
        p.setCurrentProgram (paste ? 4 : 2);
        tick();
        tick();
        if (paste)
            p.set_preset ("1,0.7,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", 4, ',', false);
        else
            ASSERT_TRUE (p.loadstate (state.getData(), (int) state.getSize()));
        const float landed = paste ? 0.7f : 0.6f;
        EXPECT_FLOAT_EQ (real ("time"), landed);
        EXPECT_FALSE (p.isTimerRunning());
        tick();
        EXPECT_FLOAT_EQ (real ("time"), landed);
        EXPECT_FLOAT_EQ (p.model.program ((size_t) p.getCurrentProgram()).values[row::time], landed);
    }
}

TEST_F (glide, automation_during_a_switch_never_lands_in_the_new_program)
{
    // Host automation may arrive at any moment of a switch. Here it arrives when the switch sets the new program's
    // ping-pong mode, the first value a switch changes.
    struct automation : juce::AudioProcessorParameter::Listener
    {
        explicit automation (processorfixture& f) : fixture (f) {}
        void parameterValueChanged (int, float) override
        {
            if (armed)
            {
                armed = false;
                fixture.set ("time", 0.77f);
            }
        }
        void parameterGestureChanged (int, bool) override {}
        processorfixture& fixture;
        bool armed = true;
    };
    auto& p = *processor;
    automation host (*this);
    parameter ("pingpostfeedback").addListener (&host);

    p.setCurrentProgram (2);
    EXPECT_FALSE (host.armed);
    EXPECT_FLOAT_EQ (p.model.program (2).values[row::time], 0.9f) << "a program switch";

    // The same for a sound loaded into the current program, once that glide has ended: one whose ping-pong mode
    // differs from program 2's.
    for (int t = 0; t < 16; ++t)
        tick();
    ASSERT_EQ (p.model.glideprogress(), 0.0f);
    const auto& all = sounds::library();
    const auto sound = std::find_if (all.begin(), all.end(), [] (const auto& s) { return s.values[row::pingpostfeedback] > 0.5f; });
    ASSERT_NE (sound, all.end());
    host.armed = true;
    ASSERT_TRUE (p.model.loadsound ((int) (sound - all.begin())));
    EXPECT_FALSE (host.armed);
    EXPECT_FLOAT_EQ (p.model.program (2).values[row::time], sound->values[row::time]) << "a sound";
    parameter ("pingpostfeedback").removeListener (&host);
}
