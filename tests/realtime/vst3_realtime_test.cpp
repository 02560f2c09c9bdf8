// The VST3 build's process call under the same watch, through a host made of JUCE's own VST3 hosting: JUCE's
// wrapper maps the host's buses on every block before our processBlock runs, so this is the path a VST3 host
// really takes. From the first block after a preparation on, nothing allocates and nothing calls the system, with
// and without parameter changes. Locks are counted but not held against it: the host side (JUCE's own hosting)
// takes some of its own in every block, and JUCE's wrapper announces each change of a parameter on the audio
// thread under its listener locks. The test prints both, the locks JUCE takes for a change being the difference
// between a block with one change and one without; the processor's own part takes none (the processor's
// realtime tests).
#include "probes.h"
#include "vst3plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

TEST (realtime, vst3_process_allocates_and_calls_nothing)
{
    auto plugin = loadvst3 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 12); // ours in host order, then the wrapper's bypass and program

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto automate = [&] (int b) {
        // Host automation: set on the audio thread, it reaches the plug-in inside the next block.
        auto* p = parameters[(b / 4) % 12];
        p->setValue (p->getValue() > 0.5f ? 0.1f + 0.01f * (float) (b % 7) : 0.9f - 0.01f * (float) (b % 7));
    };

    // The audio thread runs one block first, with a parameter change: the host's own buffer lists grow on its
    // very first block, and the C library sets up the thread-local storage of JUCE's wrapper (a flag it keeps
    // while it applies parameter changes) the first time a thread touches it. Then the host prepares again, at
    // another rate, so the plug-in rebuilds its engine, and every block from the first one after that
    // preparation is watched; every fourth brings a parameter change.
    constexpr int blocks = 600;
    std::atomic<int> stage { 0 }; // 1: warmed up, 2: prepared again
    probes::counts total;
    long quietlocks = 0, changelocks = 0, quiet = 0, changed = 0;
    bool watched = false;
    plugin->prepareToPlay (48000.0, 256);
    std::thread audio ([&] {
        buffer.clear();
        automate (1);
        plugin->processBlock (buffer, midi);
        stage = 1;
        watched = probes::watch();
        while (stage.load() != 2)
            std::this_thread::yield();
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (0.03 * (b * 256 + i) + ch));
            if (b % 4 == 1)
                automate (b);
            probes::begin();
            plugin->processBlock (buffer, midi);
            const auto c = probes::end();
            total.allocations += c.allocations;
            total.syscalls += c.syscalls;
            (b % 4 == 1 ? changelocks : quietlocks) += c.locks;
            ++(b % 4 == 1 ? changed : quiet);
        }
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    plugin->releaseResources();
    plugin->prepareToPlay (44100.0, 256);
    stage = 2;
    audio.join();
    plugin->releaseResources();

    ASSERT_TRUE (watched) << "system calls cannot be trapped here";
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.syscalls, 0);
    const double perblock = (double) quietlocks / (double) quiet;
    std::cout << "locks on the audio thread: " << perblock << " in a block without changes (the host's), "
              << (double) changelocks / (double) changed - perblock << " more for one parameter change (JUCE's wrapper)\n";
}
