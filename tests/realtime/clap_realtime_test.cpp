// The CLAP build's process call under the same watch, from the first block after activation: the adapter's block
// splitting, its parameter events (pitch automation in most blocks, the automated randomize switch too) and the
// events it sends back allocate nothing and call nothing, and a block without parameter changes takes no lock. A
// parameter change is announced through JUCE, which takes its own listener locks for it (the parameter's, and the
// value tree state's when the value changed), as in every plug-in format JUCE builds.
#include "claphost.h"
#include "probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace
{
struct fixedevents
{
    std::array<clap_event_param_value_t, 5> values {};
    uint32_t count = 0;
    clap_input_events_t list { this, [] (const clap_input_events_t* l) { return static_cast<fixedevents*> (l->ctx)->count; },
                               [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
                                   return &static_cast<fixedevents*> (l->ctx)->values[i].header;
                               } };
};

struct discard
{
    int pushed = 0;
    clap_output_events_t list { this, [] (const clap_output_events_t* l, const clap_event_header_t*) {
                                   ++static_cast<discard*> (l->ctx)->pushed;
                                   return true;
                               } };
};
} // namespace

TEST (realtime, clap_process_allocates_and_calls_nothing)
{
    std::string error;
    auto m = claphost::module::load (TWNDL_CLAP_PATH, error);
    ASSERT_NE (m, nullptr) << error;
    claphost::instance p (*m, "com.fernlight.TWNDL", error);
    ASSERT_TRUE (p.ok()) << error;
    const auto params = p.parameters();
    const auto randomize = *std::find_if (params.begin(), params.end(), [] (auto& i) { return std::string (i.name) == "Randomize"; });
    ASSERT_TRUE (p.activate (48000, 256));

    probes::counts total;
    long events = 0, quietlocks = 0;
    bool watched = false;
    std::thread audio ([&] {
        p.audiothread = std::this_thread::get_id();
        std::array<std::array<float, 256>, 2> samples {};
        std::array<float*, 2> channels { samples[0].data(), samples[1].data() };
        clap_audio_buffer_t buffer {};
        buffer.data32 = channels.data();
        buffer.channel_count = 2;
        fixedevents in;
        discard out;
        clap_process_t process {};
        process.frames_count = 256;
        process.audio_inputs = &buffer;
        process.audio_outputs = &buffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &in.list;
        process.out_events = &out.list;

        watched = probes::watch();
        for (int b = 0; b < 2000; ++b)
        {
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < 256; ++i)
                    samples[ch][i] = std::sin (0.03f * (float) (b * 256 + (int) i + (int) ch));
            // Up to two changes, and pitch automation in four blocks of five (the fifth may be a quiet block).
            const bool pitched = b % 5 != 0;
            in.count = (uint32_t) (b % 3) + (pitched ? 1 : 0);
            for (uint32_t e = 0; e < (uint32_t) (b % 3); ++e)
            {
                // The preset parameters, and now and then the randomize switch turned on and off again: the
                // randomizer itself runs later, on the main thread.
                const bool switching = b % 50 == 1 && e == 0;
                const auto& info = switching ? randomize : params[(size_t) ((b + (int) e) % 12)];
                auto& v = in.values[e];
                v.header = { sizeof (v), 60u * e + 17u, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                v.param_id = info.id;
                v.value = switching ? (double) ((b / 50) % 2 == 0)
                                    : info.min_value + (info.max_value - info.min_value) * ((b * 7 + (int) e * 13) % 100) / 99.0;
            }
            if (pitched)
            {
                auto& pitch = in.values[in.count - 1];
                pitch.header = { sizeof (pitch), 200u, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                pitch.param_id = claphost::hashedid ("pitch");
                pitch.value = -24.0 + 48.0 * ((b * 37) % 101) / 100.0;
            }
            probes::begin();
            p.raw()->process (p.raw(), &process);
            const auto c = probes::end();
            total.allocations += c.allocations;
            total.locks += c.locks;
            total.syscalls += c.syscalls;
            events += in.count;
            if (in.count == 0)
                quietlocks += c.locks;
        }
    });
    audio.join();
    p.audiothread = std::this_thread::get_id();
    p.deactivate();

    ASSERT_TRUE (watched);
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.syscalls, 0);
    EXPECT_EQ (quietlocks, 0);
    EXPECT_GT (events, 0);
    EXPECT_LE (total.locks, 2 * events) << "JUCE's listener locks, at most two for each parameter change";
}
