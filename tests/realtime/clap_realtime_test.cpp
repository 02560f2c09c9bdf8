// The CLAP build's process call under the same watch, from the first block after activation: the adapter's block
// splitting, its parameter events (pitch automation in most blocks, the automated randomize switch, a host's
// modulation) and the events it sends back allocate nothing, lock nothing and call nothing. The processor takes a
// host's values on the audio thread without JUCE's listener calls, whose locks a main thread may hold while it calls
// into the host; JUCE's listeners hear of them later on the main thread. So the audio thread never waits for the
// main thread, whatever the main thread does meanwhile.
#include "claphost.h"
#include "probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Up to fifteen parameter values for one block.
struct fixedevents
{
    std::array<clap_event_param_value_t, 15> values {};
    uint32_t count = 0;
    clap_input_events_t list { this, [] (const clap_input_events_t* l) { return static_cast<fixedevents*> (l->ctx)->count; },
                               [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
                                   return &static_cast<fixedevents*> (l->ctx)->values[i].header;
                               } };

    // A value, or with `modulation` a modulation amount: the two events are laid out alike.
    void set (uint32_t e, uint32_t time, clap_id id, double value, bool modulation = false)
    {
        static_assert (sizeof (clap_event_param_value_t) == sizeof (clap_event_param_mod_t)
                       && offsetof (clap_event_param_value_t, value) == offsetof (clap_event_param_mod_t, amount));
        auto& v = values[e];
        v.header = { sizeof (v), time, CLAP_CORE_EVENT_SPACE_ID, modulation ? CLAP_EVENT_PARAM_MOD : CLAP_EVENT_PARAM_VALUE, 0 };
        v.param_id = id;
        v.note_id = v.port_index = v.channel = v.key = -1;
        v.value = value;
    }
};

struct discard
{
    int pushed = 0;
    clap_output_events_t list { this, [] (const clap_output_events_t* l, const clap_event_header_t*) {
                                   ++static_cast<discard*> (l->ctx)->pushed;
                                   return true;
                               } };
};

// A stereo block of 256 frames processed in place on the calling thread, each call watched, its counts added up.
struct watchedblocks
{
    watchedblocks (claphost::instance& instance, fixedevents& in, discard& out) : p (instance)
    {
        buffer.data32 = channels.data();
        buffer.channel_count = 2;
        process.frames_count = 256;
        process.audio_inputs = &buffer;
        process.audio_outputs = &buffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &in.list;
        process.out_events = &out.list;
    }

    // Block b of a sine, watched; what it took.
    probes::counts run (int b)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < 256; ++i)
                samples[ch][i] = 0.3f * std::sin (0.03f * (float) (b * 256 + (int) i + (int) ch));
        probes::begin();
        p.raw()->process (p.raw(), &process);
        const auto c = probes::end();
        total.allocations += c.allocations;
        total.locks += c.locks;
        total.syscalls += c.syscalls;
        return c;
    }

    claphost::instance& p;
    std::array<std::array<float, 256>, 2> samples {};
    std::array<float*, 2> channels { samples[0].data(), samples[1].data() };
    clap_audio_buffer_t buffer {};
    clap_process_t process {};
    probes::counts total;
};

// An instance of the plug-in, as a host makes it on its main thread.
std::unique_ptr<claphost::instance> instance (std::unique_ptr<claphost::module>& m)
{
    std::string error;
    m = claphost::module::load (TWNDL_CLAP_PATH, error);
    EXPECT_NE (m, nullptr) << error;
    if (m == nullptr)
        return nullptr;
    auto p = std::make_unique<claphost::instance> (*m, "com.fernlight.TWNDL", error);
    EXPECT_TRUE (p->ok()) << error;
    return p->ok() ? std::move (p) : nullptr;
}
} // namespace

TEST (realtime, clap_process_allocates_and_calls_nothing)
{
    std::unique_ptr<claphost::module> m;
    auto instance = ::instance (m);
    ASSERT_NE (instance, nullptr);
    auto& p = *instance;
    const auto params = p.parameters();
    const auto randomize = *std::find_if (params.begin(), params.end(), [] (auto& i) { return std::string (i.name) == "Randomize"; });
    ASSERT_TRUE (p.activate (48000, 256));

    probes::counts total;
    long events = 0, quietlocks = 0;
    bool watched = false;
    std::thread audio ([&] {
        p.audiothread = std::this_thread::get_id();
        fixedevents in;
        discard out;
        watchedblocks blocks (p, in, out);
        watched = probes::watch();
        for (int b = 0; b < 2000; ++b)
        {
            // Up to two changes, and pitch automation in four blocks of five (the fifth may be a quiet block).
            const bool pitched = b % 5 != 0;
            in.count = (uint32_t) (b % 3) + (pitched ? 1 : 0);
            for (uint32_t e = 0; e < (uint32_t) (b % 3); ++e)
            {
                // The preset parameters, and now and then the randomize switch turned on and off again: the
                // randomizer itself runs later, on the main thread.
                const bool switching = b % 50 == 1 && e == 0;
                const auto& info = switching ? randomize : params[(size_t) ((b + (int) e) % 12)];
                in.set (e, 60u * e + 17u, info.id,
                        switching ? (double) ((b / 50) % 2 == 0)
                                  : info.min_value + (info.max_value - info.min_value) * ((b * 7 + (int) e * 13) % 100) / 99.0);
            }
            if (pitched)
                in.set (in.count - 1, 200u, claphost::hashedid ("pitch"), -24.0 + 48.0 * ((b * 37) % 101) / 100.0);
            // A host's modulator on the parameters that take one, now and then back to none.
            if (const auto& info = params[(size_t) (b % 12)]; b % 4 == 3 && (info.flags & CLAP_PARAM_IS_MODULATABLE))
                in.set (in.count++, 230u, info.id, b % 8 == 7 ? 0.0 : (info.max_value - info.min_value) * ((b % 9) - 4) / 8.0, true);
            const auto c = blocks.run (b);
            events += in.count;
            if (in.count == 0)
                quietlocks += c.locks;
        }
        total = blocks.total;
    });
    audio.join();
    p.audiothread = std::this_thread::get_id();
    p.deactivate();

    ASSERT_TRUE (watched);
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.syscalls, 0);
    EXPECT_EQ (quietlocks, 0);
    EXPECT_GT (events, 0);
    EXPECT_EQ (total.locks, 0);
}

TEST (realtime, clap_audio_thread_never_waits_for_the_main_thread)
{
    // Every parameter automated in every block, while the main thread glides between sounds, randomizes (the
    // automated switch asks it to) and loads states, and the host takes a millisecond to answer each request for
    // a flush. A lock the two threads shared would show as a lock taken, a wait as a system call.
    std::unique_ptr<claphost::module> m;
    auto instance = ::instance (m);
    ASSERT_NE (instance, nullptr);
    auto& p = *instance;
    p.flushdelay = std::chrono::milliseconds (1);
    const auto params = p.parameters();
    ASSERT_EQ (params.size(), 15u);
    std::vector<uint8_t> state;
    ASSERT_TRUE (p.save (state));
    const auto* presets = p.extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    ASSERT_NE (presets, nullptr);
    ASSERT_TRUE (p.activate (48000, 256));

    // Paced as a host's audio thread is, a block every 5.3 ms, so the two threads overlap for seconds.
    constexpr int count = 800;
    std::atomic<bool> done { false };
    probes::counts total;
    bool watched = false;
    discard out;
    std::thread audio ([&] {
        p.audiothread = std::this_thread::get_id();
        fixedevents in;
        in.count = 15;
        watchedblocks blocks (p, in, out);
        watched = probes::watch();
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < count; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds (b * 256 * 1000000LL / 48000));
            for (uint32_t e = 0; e < 15; ++e)
            {
                // The randomize switch goes on once in every 40 blocks; the others sweep their ranges.
                const auto& info = params[e];
                const double x = ((b * 7 + (int) e * 13) % 100) / 99.0;
                in.set (e, 16u * e, info.id, e == 13 ? (double) (b % 40 == 0) : info.min_value + (info.max_value - info.min_value) * x);
            }
            blocks.run (b);
        }
        total = blocks.total;
        done = true;
    });

    const char* sounds[] = { "dub-ping-pong", "tape-wobble", "octave-fall", "ambient-trail" };
    int loads = 0;
    for (int round = 0; ! done; ++round)
    {
        if (round % 3 == 2)
            EXPECT_TRUE (p.load (state));
        else
            EXPECT_TRUE (presets->from_location (p.raw(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, sounds[round % 4]));
        ++loads;
        p.pump (40);
    }
    audio.join();
    p.audiothread = std::this_thread::get_id();
    p.deactivate();

    ASSERT_TRUE (watched);
    EXPECT_GT (loads, 20);
    EXPECT_GT (p.flushrequests.load(), 0) << "the main thread's changes were announced to the host";
    EXPECT_GT (out.pushed, 100) << "and sent with the blocks";
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
    EXPECT_EQ (total.syscalls, 0);
}
