// The audio thread's promise: from the first block after preparation on, processBlock allocates nothing, takes
// no lock and makes no system call, whatever the rate, the block size, the oversampling switch and the parameters
// do between blocks. The blocks run on a thread of their own whose system calls are trapped, as a host's audio
// thread; parameters change from the test's thread between blocks, as a host's message thread changes them.
#include "../processor/processor_fixture.h"
#include "probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
struct configuration
{
    double rate;
    int block;
    bool oversampling;
    float pitch;
    int channels;
};

struct outcome
{
    bool watched = false;
    probes::counts counts;
    bool finite = true;
};

// One parameter change between blocks, cycling through all of them (the switches included).
void change (processorfixture& f, int step)
{
    switch (step % 17)
    {
        case 0: f.set ("time", (float) ((step * 37) % 100) / 100.0f); break;
        case 1: f.set ("sync", (float) (step % 3)); break;
        case 2: f.set ("modamp", (float) ((step * 13) % 100) / 100.0f); break;
        case 3: f.set ("modfreq", (float) ((step * 7) % 100) / 100.0f); break;
        case 4: f.set ("pingpong", (float) ((step * 11) % 200) / 100.0f - 1.0f); break;
        case 5: f.set ("pingpostfeedback", (float) (step % 2)); break;
        case 6: f.set ("feedback", (float) ((step * 17) % 100) / 100.0f); break;
        case 7: f.set ("reverse", (float) (step % 3) / 2.0f); break;
        case 8: f.set ("chew", (float) (step % 4) / 3.0f); break;
        case 9: f.set ("pitch", std::array<float, 5> { 0.0f, 12.0f, -24.0f, 7.5f, 24.0f }[(size_t) (step / 17) % 5]); break;
        case 10: f.set ("lowpass", (float) (step % 5) / 4.0f); break;
        case 11: f.set ("wet", (float) ((step * 3) % 100) / 100.0f); break;
        case 12: f.set ("hold", (float) ((step / 17) % 2)); break;
        case 13: f.set ("oversampling", (float) ((step / 17) % 2)); break;
        case 14: f.set ("randomize", 1.0f); break;
        case 15: f.set ("randomize", 0.0f); break;
        default: f.set ("pitch", 0.0f); break;
    }
}

// Block number b of a tone through the processor, watched, its counts added to `total`.
void watchedblock (processorfixture& f, juce::AudioBuffer<float>& buffer, int b, probes::counts& total)
{
    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, (float) std::sin (0.05 * (b * n + i) + ch));
    probes::begin();
    f.process (buffer);
    const auto counts = probes::end();
    total.allocations += counts.allocations;
    total.locks += counts.locks;
    total.syscalls += counts.syscalls;
}

outcome run (const configuration& c)
{
    processorfixture f;
    f.set ("oversampling", c.oversampling ? 1.0f : 0.0f);
    f.set ("pitch", c.pitch);
    f.set ("feedback", 0.9f);
    f.prepare (c.rate, c.block, c.channels);

    // Half a second of audio, at least sixty blocks (twenty parameter changes) and at most three thousand: a block
    // of one sample would otherwise take 96000 hand-offs between the threads, and a busy machine makes each slow.
    const int blocks = std::clamp ((int) (0.5 * c.rate / c.block), 60, 3000);
    juce::AudioBuffer<float> buffer (c.channels, c.block);

    std::atomic<int> turn { 0 }; // 0: the test's thread changes parameters, 1: the audio thread runs a block
    std::atomic<bool> ready { false };
    outcome result;

    std::thread audio ([&] {
        // Preparation built the engine for the layout: the very first block is watched too.
        result.watched = probes::watch();
        ready = true;
        probes::counts total;
        for (int b = 0; b < blocks; ++b)
        {
            // Parameters change before every third block; the two after it follow straight on.
            if (b % 3 == 0)
                while (turn.load (std::memory_order_acquire) != 1)
                    std::this_thread::yield(); // outside the watched span; keeps the handoff quick on a busy machine
            watchedblock (f, buffer, b, total);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.block; ++i)
                    result.finite = result.finite && std::isfinite (buffer.getSample (ch, i));
            if (b % 3 == 2 || b == blocks - 1)
                turn.store (0, std::memory_order_release);
        }
        result.counts = total;
    });

    while (! ready)
        std::this_thread::yield();
    for (int b = 0; b < blocks; b += 3)
    {
        change (f, b / 3);
        // Ducking, low cut and bounce (the engine's until they have parameters of their own) gliding and resting,
        // on and off.
        const int step = b / 3;
        f.processor->engine.settoolkit (step % 3, (float) ((step * 29) % 5) / 4.0f, step % 2 == 0);
        turn.store (1, std::memory_order_release);
        while (turn.load (std::memory_order_acquire) != 0)
            std::this_thread::yield();
    }
    audio.join();
    return result;
}
} // namespace

TEST (realtime, process_block_allocates_locks_and_calls_nothing)
{
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 44099.5 };
    const int blocks[] = { 1, 7, 64, 512, 1000, 8192 };
    int index = 0;
    for (double rate : rates)
        for (int block : blocks)
            for (bool oversampling : { true, false })
            {
                const configuration c { rate, block, oversampling, (index % 2) ? 7.0f : 0.0f, 1 + index % 3 };
                ++index;
                const auto r = run (c);
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << block << ", oversampling "
                                                 << oversampling << ", pitch " << c.pitch << ", " << c.channels
                                                 << " channels");
                ASSERT_TRUE (r.watched) << "system calls cannot be trapped here";
                EXPECT_EQ (r.counts.allocations, 0);
                EXPECT_EQ (r.counts.locks, 0);
                EXPECT_EQ (r.counts.syscalls, 0);
                EXPECT_TRUE (r.finite);
            }
}

TEST (realtime, the_probes_see_what_they_are_for)
{
    // A block that must re-prepare (a new channel count) allocates; the probes have to notice.
    processorfixture f;
    f.prepare (48000, 256, 2);
    f.silence (2, 256);
    juce::AudioBuffer<float> more (4, 256);
    more.clear();
    probes::begin();
    f.process (more);
    const auto counts = probes::end();
    EXPECT_GT (counts.allocations, 0);

    std::mutex m;
    probes::begin();
    {
        std::lock_guard<std::mutex> lock (m);
    }
    EXPECT_EQ (probes::end().locks, 1);

    long calls = -1;
    std::thread t ([&] {
        probes::watch();
        probes::begin();
        getppid();
        calls = probes::end().syscalls;
    });
    t.join();
    EXPECT_EQ (calls, 1);
}

TEST (realtime, pitch_automation_in_every_block_allocates_locks_and_calls_nothing)
{
    // A new pitch in every block, each made in the block that brings it: a new tempo for the stretch and a new
    // speed for its reading, in whichever shifter set the oversampling switch has chosen; the switch itself; and
    // now and then a host's reset, which empties every buffer on the audio thread.
    struct automation
    {
        double rate;
        int block;
        int channels;
    };
    const automation cases[] = {
        { 48000, 16, 2 }, { 48000, 512, 2 }, { 44100, 64, 1 }, { 96000, 128, 6 }, { 192000, 256, 2 }, { 48000, 64, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block << ", " << c.channels << " channels");
        processorfixture f;
        f.set ("pitch", 3.0f);
        f.set ("feedback", 0.8f);
        f.prepare (c.rate, c.block, c.channels);
        juce::AudioBuffer<float> buffer (c.channels, c.block);

        bool watched = false;
        probes::counts total;
        std::thread audio ([&] {
            watched = probes::watch();
            for (int b = 0; b < 600; ++b)
            {
                // Host automation: the value reaches the processor on the audio thread, before the block (JUCE's
                // listener locks for it are the parameter's, not the engine's, and stay outside the watch).
                f.set ("pitch", (float) (-24.0 + 48.0 * ((b * 37) % 101) / 100.0));
                if (b % 150 == 75)
                    f.set ("oversampling", (b / 150) % 2 == 0 ? 0.0f : 1.0f);
                watchedblock (f, buffer, b, total);
                if (b % 100 == 50)
                {
                    probes::begin();
                    f.processor->reset();
                    const auto counts = probes::end();
                    total.allocations += counts.allocations;
                    total.locks += counts.locks;
                    total.syscalls += counts.syscalls;
                }
            }
        });
        audio.join();

        ASSERT_TRUE (watched) << "system calls cannot be trapped here";
        EXPECT_EQ (total.allocations, 0);
        EXPECT_EQ (total.locks, 0);
        EXPECT_EQ (total.syscalls, 0);
        EXPECT_EQ (f.processor->engine.shifterpitch(), (double) f.real ("pitch")) << "the last value was made";
    }
}

TEST (realtime, the_processor_takes_an_announced_change_without_locking)
{
    // In the VST3 and LV2 builds JUCE's wrapper announces a host's change on the audio thread, taking its own
    // listener locks; what the processor does when it hears of it (its parameterChanged) must add none, nor
    // allocate, nor call the system: every parameter, the switches included, changed before every block.
    processorfixture f;
    f.prepare (48000, 256, 2);
    juce::AudioBuffer<float> buffer (2, 256);
    const auto& ids = f.processor->listenedids();
    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto& id : ids)
        parameters.push_back (&f.parameter (id));
    bool watched = false;
    probes::counts total;
    std::thread audio ([&] {
        watched = probes::watch();
        for (int b = 0; b < 300; ++b)
        {
            probes::begin();
            for (int i = 0; i < ids.size(); ++i)
                f.processor->parameterChanged (ids[i], parameters[(size_t) i]->convertFrom0to1 ((float) ((b * 7 + i * 13) % 100) / 99.0f));
            const auto counts = probes::end();
            total.allocations += counts.allocations;
            total.locks += counts.locks;
            total.syscalls += counts.syscalls;
            watchedblock (f, buffer, b, total);
        }
    });
    audio.join();
    ASSERT_TRUE (watched);
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
    EXPECT_EQ (total.syscalls, 0);
}
