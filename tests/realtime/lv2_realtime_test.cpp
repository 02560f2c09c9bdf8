// The LV2 build's run under the same watch, through a host on liblilv: from the first block on, nothing allocates
// and nothing calls the system, and a block in which the host moves every control port takes no lock more than a
// block in which nothing moves. The ports' values reach the processor as a CLAP host's do; JUCE's listeners, the
// editor's among them, hear of them on the message thread. What a quiet block takes is JUCE's wrapper's own: its
// callback lock around every block, which nothing else takes while the plug-in plays.
#include "lv2host.h"
#include "probes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>

TEST (realtime, lv2_ports_moving_every_block_take_no_lock_and_allocate_nothing)
{
    constexpr int rate = 48000, block = 256;
    lv2host::host h { rate, block };
    const LilvPlugin* plugin = h.plugin (TWNDL_LV2_URI);
    ASSERT_NE (plugin, nullptr) << TWNDL_LV2_URI << " is not on LV2_PATH";
    lv2host::instance delay (h, plugin);

    // Every control port, with a range to sweep (randomize stays off: it draws on the message thread).
    const std::vector<std::pair<std::string, std::pair<float, float>>> ports = {
        { "time", { 80.0f, 2200.0f } }, { "sync", { 0.0f, 8.0f } },       { "modamp", { 0.0f, 100.0f } },
        { "modfreq", { 0.0225f, 2.4f } }, { "pingpong", { -100.0f, 100.0f } }, { "pingpostfeedback", { 0.0f, 1.0f } },
        { "feedback", { 0.0f, 90.0f } }, { "reverse", { 0.0f, 100.0f } },   { "chew", { 0.0f, 100.0f } },
        { "pitch", { -12.0f, 12.0f } }, { "lowpass", { 250.0f, 20000.0f } }, { "wet", { 0.0f, 100.0f } },
        { "hold", { 0.0f, 1.0f } },     { "oversampling", { 0.0f, 1.0f } } };
    const auto move = [&] (int b) {
        for (size_t i = 0; i < ports.size(); ++i)
        {
            const auto& [low, high] = ports[i].second;
            const float t = 0.5f + 0.5f * std::sin (0.37f * (float) b + (float) i);
            delay.set ({ { ports[i].first, low + (high - low) * t } });
        }
    };

    constexpr int blocks = 800;
    probes::counts total;
    long quietlocks = 0, changelocks = 0, quiet = 0, changed = 0;
    bool watched = false;
    std::thread audio ([&] {
        std::vector<float> left ((size_t) block), right ((size_t) block);
        // A first block with every port moved: what a thread sets up on its first touch is not the plug-in's.
        move (0);
        delay.process (left.data(), right.data());
        watched = probes::watch();
        for (int b = 1; b <= blocks; ++b)
        {
            for (int k = 0; k < block; ++k)
            {
                left[(size_t) k] = 0.4f * std::sin (0.02f * (float) (b * block + k));
                right[(size_t) k] = left[(size_t) k];
            }
            // Ports move in most blocks, every fourth stands still.
            const bool moving = b % 4 != 0;
            if (moving)
                move (b);
            probes::begin();
            delay.process (left.data(), right.data());
            const auto c = probes::end();
            total.allocations += c.allocations;
            total.syscalls += c.syscalls;
            (moving ? changelocks : quietlocks) += c.locks;
            ++(moving ? changed : quiet);
            // Room for the message thread to announce what the ports set, as between a host's blocks.
            if (b % 16 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    audio.join();

    ASSERT_TRUE (watched) << "system calls cannot be trapped here";
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.syscalls, 0);
    const double perquiet = (double) quietlocks / (double) quiet, perchange = (double) changelocks / (double) changed;
    std::cout << "locks on the audio thread: " << perquiet << " in a block without port changes (JUCE's wrapper), "
              << perchange << " in a block with every port moving\n";
    EXPECT_EQ (perchange, perquiet) << "port changes took locks";
    EXPECT_LE (perquiet, 1.0);
}
