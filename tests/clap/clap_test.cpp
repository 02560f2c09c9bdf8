// TWNDL.clap as a CLAP host sees it, checked the way plug-in validators check.
#include "clapfixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <chrono>
#include <set>
#include <thread>

TEST_F (clapfixture, descriptor)
{
    // The size check is fatal because the lines below read d[0]; an empty list has to end the test
    // there.
    const auto d = m->descriptors();
    ASSERT_EQ (d.size(), 1u);
    EXPECT_EQ (d[0]->clap_version.major, 1u);
    EXPECT_EQ (d[0]->clap_version.minor, 2u);
    EXPECT_EQ (d[0]->clap_version.revision, 0u);
    EXPECT_STREQ (d[0]->id, "com.fernlight.TWNDL");
    EXPECT_STREQ (d[0]->name, "TWNDL");
    EXPECT_STREQ (d[0]->vendor, "fernlight");
    EXPECT_STRNE (d[0]->url, "");
    EXPECT_STREQ (d[0]->manual_url, "");
    EXPECT_STREQ (d[0]->support_url, "");
    EXPECT_STREQ (d[0]->version, "1.0.0");
    EXPECT_STREQ (d[0]->description, "Delay for insane people.");
    std::vector<std::string> features;
    // CLAP ends the feature array with a null pointer rather than giving a count, so the walk
    // stops at the null.
    for (const char* const* f = d[0]->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    // Comparing whole vectors holds the order of the features as well as their presence, so a
    // reordered list fails too.
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "delay", "mono", "stereo", "surround", "ambisonic" }));
    // With one descriptor listed, index 1 is the first one past the end, and the factory has to
    // answer null there.
    EXPECT_EQ (m->factory()->get_plugin_descriptor (m->factory(), 1), nullptr);
}

TEST_F (clapfixture, unknown_ids_are_refused)
{
    // Near misses of the real id: one letter too many, one too few, nothing, another case, a
    // trailing space. A comparison by prefix, one that ignores case or one that trims would let
    // some of them through.
    for (const char* wrong : { "com.fernlight.TWNDLx", "com.fernlight.TWND", "", "com.fernlight.twndl", "com.fernlight.TWNDL " })
    {
        std::string error;
        claphost::instance i (*m, wrong, error);
        EXPECT_FALSE (i.ok()) << "'" << wrong << "'";
    }
    // Here the id is the right one and the host pointer is null, so the refusal has to come from
    // the missing host.
    EXPECT_EQ (m->factory()->create_plugin (m->factory(), nullptr, pluginid), nullptr);
}

TEST_F (clapfixture, many_instances)
{
    // The instances are all held at once and destroyed together, so anything they share in the
    // module has to cope with fifty users and then with all of them leaving.
    std::vector<std::unique_ptr<claphost::instance>> all;
    for (int i = 0; i < 50; ++i)
        all.push_back (make());
    for (auto& i : all)
        EXPECT_EQ (i->parameters().size(), 15u);
    all.clear();
}

TEST_F (clapfixture, activation_cycles_at_every_rate_and_block_size)
{
    // One instance goes through all thirty pairs of rate and block size, so whatever an activation
    // allocates must be set up anew by the next, for instance going from 4096 frames at 8 kHz to a
    // single frame at 44.1 kHz.
    auto p = make();
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (const uint32_t block : { 1u, 7u, 64u, 512u, 4096u })
        {
            ASSERT_TRUE (p->activate (rate, block)) << rate << " " << block;
            stereo buffer (block);
            buffer.data[0][0] = 0.5f;
            // The buffer is processed in place and not refilled: the second and third blocks take
            // the previous output as their input.
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ (p->process (buffer.pointers.data(), 2, block), CLAP_PROCESS_CONTINUE);
            p->deactivate();
        }
}

TEST_F (clapfixture, processing_on_an_audio_thread)
{
    auto p = make();
    ASSERT_TRUE (p->activate (48000, 256));
    // A plain bool is enough: the audio thread alone touches it until join, and join orders its
    // last write before the read below.
    bool finite = true;
    std::thread audio ([&] {
        // The host's record of its audio thread has to name this thread before the first process
        // call, and it goes back to the main thread after the join, ahead of the deactivation made
        // there.
        p->audiothread = std::this_thread::get_id();
        stereo buffer (256);
        for (int b = 0; b < 200; ++b)
        {
            for (auto& c : buffer.data)
                for (size_t i = 0; i < c.size(); ++i)
                    c[i] = std::sin (0.01f * (float) (b * 256 + (int) i));
            // The phase counts from the start of the render, not of the block, so the sine runs on
            // across block edges without a jump.
            p->process (buffer.pointers.data(), 2, 256);
            for (auto& c : buffer.data)
                for (float x : c)
                    finite = finite && std::isfinite (x);
        }
    });
    audio.join();
    p->audiothread = std::this_thread::get_id();
    EXPECT_TRUE (finite);
    p->deactivate();
}

TEST_F (clapfixture, parameters_in_host_order_with_texts_both_ways)
{
    auto p = make();
    const auto params = p->parameters();
    // The order is part of the check: index i of the host's list must carry the id hashed from
    // ids[i], so inserting or moving a parameter means changing this list and the indices used
    // below.
    const char* ids[] = { "time", "sync", "modamp", "modfreq", "pingpong", "pingpostfeedback", "feedback", "reverse",
                          "chew", "pitch", "lowpass", "wet", "hold", "randomize", "oversampling" };
    ASSERT_EQ (params.size(), 15u);
    for (size_t i = 0; i < 15; ++i)
    {
        const auto& info = params[i];
        SCOPED_TRACE (ids[i]);
        EXPECT_EQ (info.id, id (ids[i]));
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // Indices 1 and 5 are sync and pingpostfeedback; 12 to 14 are hold, randomize and
        // oversampling.
        const bool stepped = i == 1 || i == 5 || i >= 12;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped);
        double v = -1.0;
        ASSERT_TRUE (p->value (info.id, v));
        EXPECT_NEAR (v, info.default_value, 1e-6);

        for (int k = 0; k <= 8; ++k)
        {
            // Nine points with both ends included: for the pitch, k = 3 gives -24 + 48 * 3 / 8 =
            // -6. A stepped parameter has no values between its steps, so a point such as 0.5 is
            // rounded to 1 before its text is asked for.
            const double plain = info.min_value + (info.max_value - info.min_value) * k / 8.0;
            const auto shown = p->text (info.id, stepped ? std::round (plain) : plain);
            ASSERT_FALSE (shown.empty());
            double back = 0.0;
            ASSERT_TRUE (p->fromtext (info.id, shown, back)) << shown;
            // The round trip is judged by the text, not the number: a text shows a rounded value,
            // so what is read back may differ slightly from `plain` but must be shown the same way
            // again.
            EXPECT_EQ (p->text (info.id, back), shown);
        }
    }
    EXPECT_STREQ (params[0].name, "Time (MS)");
    EXPECT_EQ (params[9].min_value, -24.0);
    EXPECT_EQ (params[9].max_value, 24.0);
    EXPECT_EQ (p->text (id ("pitch"), 12.0), "12 semitones");
    // The last argument is the size of the text buffer. "12 semitones" is twelve characters and
    // cannot fit in 8, while "12st" and its terminator can.
    EXPECT_EQ (p->text (id ("pitch"), 12.0, 8), "12st") << "a short buffer gets the short unit";
    // The time runs as 0.02 + 5.98 * v * v seconds, so 0.32 is 0.632 s, shown as 632 ms. A buffer
    // of 4 holds those three digits and the terminator, and nothing of a unit.
    EXPECT_EQ (p->text (id ("time"), 0.32, 4), "632") << "and never more than fits";
    double v = 0.0;
    EXPECT_FALSE (p->value (12345, v));
    EXPECT_FALSE (p->fromtext (12345, "1", v));
}

TEST_F (clapfixture, a_change_takes_effect_at_its_sample)
{
    auto p = make();
    // With the mix at 0 and no oversampling the output is the input bit for bit, which is what
    // allows the exact comparison before sample 300.
    p->flush ({ { 0, id ("wet"), 0.0 }, { 0, id ("oversampling"), 0.0 } });
    ASSERT_TRUE (p->activate (48000, 512));
    stereo buffer (512);
    for (auto& c : buffer.data)
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = 0.25f * std::sin (0.05f * (float) i);
    // A copy is needed because process writes its output over the same buffer.
    const auto input = buffer.data;
    p->process (buffer.pointers.data(), 2, 512, { { 300, id ("wet"), 1.0 } });
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (buffer.data[0][(size_t) i], input[0][(size_t) i]) << i;
    // Looked at ten samples after the event because the mix moves through a ramp and may hardly
    // have left 0 at sample 300. The input at 310 is about 0.05 (0.25 * sin 15.5), not a zero
    // crossing where dry and wet could agree by chance.
    EXPECT_NE (buffer.data[0][310], input[0][310]);
    p->deactivate();
}

TEST_F (clapfixture, events_of_another_space_are_ignored)
{
    auto p = make();
    double before = 0.0, after = 0.0;
    p->value (id ("wet"), before);
    clap_event_param_value_t e {};
    // The header's third field is the event space, and 7 is not the core space. The rest is a
    // well-formed value event for the mix, so the space id alone must make the plug-in pass over
    // it.
    e.header = { sizeof (e), 0, 7, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = id ("wet");
    e.value = 1.0;
    // The two callbacks are plain C function pointers and can capture nothing, so they reach the
    // event through the list's ctx pointer. `list`, `e` and `in` all have to outlive the flush
    // call.
    struct one
    {
        const clap_event_header_t* event;
    } list { &e.header };
    clap_input_events_t in { &list, [] (const clap_input_events_t*) { return 1u; },
                             [] (const clap_input_events_t* l, uint32_t) { return static_cast<one*> (l->ctx)->event; } };
    p->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (p->raw(), &in, nullptr);
    p->value (id ("wet"), after);
    EXPECT_EQ (before, after);
}

TEST_F (clapfixture, state_survives_a_round_trip_through_trickling_streams)
{
    auto a = make();
    a->flush ({ { 0, id ("time"), 0.7 }, { 0, id ("pitch"), -5.0 }, { 0, id ("hold"), 1.0 } });
    std::vector<uint8_t> first, second;
    // The chunk sizes 3, 5 and 7 share no factor, so the pieces written and read rarely break at
    // the same places, and a reader that expects a whole value in one call would fail.
    ASSERT_TRUE (a->save (first, 3));
    EXPECT_EQ (first.back(), 0);

    auto b = make();
    ASSERT_TRUE (b->load (first, 5));
    ASSERT_TRUE (b->save (second, 7));
    // Equal bytes cover every parameter and anything else in the state at once; the pitch is then
    // read as a number to show that the values really arrived and were not merely stored.
    EXPECT_EQ (first, second);
    double v = 0.0;
    b->value (id ("pitch"), v);
    EXPECT_NEAR (v, -5.0, 1e-5);
    // Loading what the host gave is no edit: nothing marked dirty, no values reported back, no flush asked for
    // (the host asks for the values it needs), and none waiting for the next block either.
    b->pump (50);
    EXPECT_EQ (b->dirtymarks.load(), 0);
    EXPECT_EQ (b->flushrequests.load(), 0);
    // An empty flush brings no changes but gives the plug-in a chance to send out whatever it
    // still holds, so the empty list after it shows that nothing was pending.
    b->flush ({});
    EXPECT_TRUE (b->outputvalues.empty());

    EXPECT_FALSE (b->load ({}, 5)) << "an empty stream is refused";

    // The fixed seed gives the same bytes on every run. In chunks of 64 the 5000 bytes end with a
    // short piece of 8.
    std::mt19937 random (3);
    std::vector<uint8_t> garbage (5000);
    for (auto& x : garbage)
        x = (uint8_t) random();
    EXPECT_FALSE (b->load (garbage, 64)) << "what is no state is refused";
    std::vector<uint8_t> third;
    // Saved after both refusals: a load that fails part way must not leave some of the parameters
    // changed.
    ASSERT_TRUE (b->save (third));
    EXPECT_EQ (third, second) << "and changes nothing";
}

TEST_F (clapfixture, transport_tempo_drives_tempo_sync)
{
    for (const double tempo : { 120.0, 60.0 })
    {
        auto p = make();
        // Full mix, no feedback, no time modulation and no oversampling leave a single clean
        // repeat of the impulse, whose position can be read off to the sample.
        p->flush ({ { 0, id ("sync"), 2.0 }, { 0, id ("wet"), 1.0 }, { 0, id ("feedback"), 0.0 }, { 0, id ("modamp"), 0.0 },
                    { 0, id ("lowpass"), 0.0 }, { 0, id ("oversampling"), 0.0 } });
        ASSERT_TRUE (p->activate (48000, 480));
        clap_event_transport_t t {};
        t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        // The tempo field counts only when the HAS_TEMPO flag is set, so both go together.
        t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
        t.tempo = tempo;
        // 30 / tempo is half a beat in seconds, and this sync setting gives two of them: 24000
        // samples at 120 BPM, 48000 at 60.
        const int echo = (int) std::lround (2 * 30.0 / tempo * 48000);
        int found = -1;
        // The search runs 4800 samples past the expected place, so a late repeat is reported with
        // its position; -1 is left when none comes at all.
        for (int b = 0; b * 480 < echo + 4800 && found < 0; ++b)
        {
            stereo buffer (480);
            if (b == 0)
                buffer.data[0][0] = buffer.data[1][0] = 1.0f;
            p->process (buffer.pointers.data(), 2, 480, {}, &t);
            // Sample 0 is passed over, since the impulse itself went in there and is no repeat.
            for (int i = 0; i < 480 && found < 0; ++i)
                if (b * 480 + i > 0 && std::abs (buffer.data[0][(size_t) i]) > 0.5f)
                    found = b * 480 + i;
        }
        EXPECT_EQ (found, echo) << tempo << " BPM";
        p->deactivate();
    }
}

TEST_F (clapfixture, random_audio_and_automation_stay_finite_and_normal)
{
    auto p = make();
    ASSERT_TRUE (p->activate (44100, 256));
    const auto params = p->parameters();
    std::mt19937 random (17);
    // The input goes beyond full scale on purpose, to 1.5 either way.
    std::uniform_real_distribution<float> sample (-1.5f, 1.5f);
    for (int b = 0; b < 400; ++b)
    {
        stereo buffer (256);
        for (auto& c : buffer.data)
            for (auto& x : c)
                x = sample (random);
        std::vector<claphost::paramchange> changes;
        for (int k = 0; k < 3; ++k)
        {
            // Taking three off the fifteen leaves indices 0 to 11, which keeps hold, randomize and
            // oversampling out.
            const auto& info = params[random() % (params.size() - 3)]; // the preset parameters
            const double span = info.max_value - info.min_value;
            // Dividing 0..999 by 999 lets both ends of a range come up: for the pitch, 0 gives -24
            // and 999 gives 24. The stepped parameters among the twelve receive values between
            // their steps as well.
            changes.push_back ({ (uint32_t) (random() % 256), info.id, info.min_value + span * (random() % 1000) / 999.0 });
        }
        p->process (buffer.pointers.data(), 2, 256, changes);
        for (auto& c : buffer.data)
            for (float x : c)
            {
                ASSERT_TRUE (std::isfinite (x));
                // Exact zero is fine, but a value below FLT_MIN is not: arithmetic on subnormals
                // is very slow on many processors, and a decaying delay loop is a typical place
                // for them to appear.
                ASSERT_TRUE (x == 0.0f || std::abs (x) >= FLT_MIN) << "a subnormal sample";
            }
    }
    p->deactivate();
}

TEST_F (clapfixture, ports_latency_and_tail)
{
    auto p = make();
    const auto* ports = p->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    ASSERT_EQ (ports->count (p->raw(), true), 1u);
    ASSERT_EQ (ports->count (p->raw(), false), 1u);
    clap_audio_port_info_t in {}, out {};
    ASSERT_TRUE (ports->get (p->raw(), 0, true, &in));
    ASSERT_TRUE (ports->get (p->raw(), 0, false, &out));
    EXPECT_STREQ (in.name, "Input");
    EXPECT_STREQ (out.name, "Output");
    EXPECT_EQ (in.channel_count, 2u);
    EXPECT_STREQ (in.port_type, CLAP_PORT_STEREO);
    EXPECT_TRUE (in.flags & CLAP_AUDIO_PORT_IS_MAIN);
    // Each port names the other as its partner, which tells the host that it may hand over one
    // buffer for both, as these tests mostly do.
    EXPECT_EQ (in.in_place_pair, out.id);
    EXPECT_EQ (out.in_place_pair, in.id);

    const auto* configs = p->extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    ASSERT_GE (configs->count (p->raw()), 8u);
    clap_audio_ports_config_t mono {}, surround {};
    ASSERT_TRUE (configs->get (p->raw(), 0, &mono));
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    ASSERT_TRUE (configs->get (p->raw(), 5, &surround));
    EXPECT_STREQ (surround.name, "5.1");
    // A layout can be chosen only while the plug-in is inactive. The port info is a copy taken
    // earlier, so it is asked for again after the switch.
    ASSERT_TRUE (configs->select (p->raw(), surround.id));
    ASSERT_TRUE (ports->get (p->raw(), 0, true, &in));
    EXPECT_EQ (in.channel_count, 6u);
    ASSERT_TRUE (p->activate (48000, 128));
    stereo six (128, 6);
    EXPECT_EQ (p->process (six.pointers.data(), 6, 128), CLAP_PROCESS_CONTINUE);
    // The refusal is tested with mono while 5.1 is running: accepting it would change the channel
    // count under the processing.
    EXPECT_FALSE (configs->select (p->raw(), mono.id)) << "not while active";
    p->deactivate();

    EXPECT_EQ (p->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (p->raw()), 0u);
}

TEST_F (clapfixture, the_tail_follows_the_settings_and_the_host_hears_of_it)
{
    auto p = make();
    const auto* tail = p->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_NE (tail, nullptr);
    // A single repeat 20 ms after the sound, the reversed reading up to one period later, and the loop's DC
    // blocker ringing out.
    p->flush ({ { 0, id ("time"), 0.0 }, { 0, id ("modamp"), 0.0 }, { 0, id ("feedback"), 0.0 } });
    // The settings go in before the activation, so the tail asked for next already follows from
    // them.
    ASSERT_TRUE (p->activate (48000, 256));
    const uint32_t ringing = 16914; // 11.1 / 31.5 seconds
    // At 48 kHz 20 ms are 960 samples; the repeat and the reversed reading make two periods, 1920.
    // The ringing is 11.1 / 31.5 * 48000 = 16914 samples, which makes 18834 together.
    EXPECT_EQ (tail->get (p->raw()), 1920u + ringing);

    // The host hears of every change, on its audio thread as the extension asks, and of nothing else.
    std::thread audio ([&] {
        p->audiothread = std::this_thread::get_id();
        stereo buffer (256);
        // The mix has no say in how long the repeats last, so this change must not be announced.
        p->process (buffer.pointers.data(), 2, 256, { { 10, id ("wet"), 0.7 } });
        EXPECT_EQ (p->tailchanges.load(), 0);
        p->process (buffer.pointers.data(), 2, 256, { { 100, id ("feedback"), 0.5 } });
        EXPECT_EQ (p->tailchanges.load(), 1);
        // Halving eighteen times is 18 * 6.02 = 108.4 dB down. Those eighteen periods and the two
        // of a single repeat make 20 * 960 = 19200 samples before the ringing.
        EXPECT_EQ (tail->get (p->raw()), 20u * 960u + ringing) << "eighteen halvings reach -108 dB";
        // A host's modulator taking the feedback back to none, and letting go.
        p->process (buffer.pointers.data(), 2, 256, { { 50, id ("feedback"), -0.5, true } });
        EXPECT_EQ (tail->get (p->raw()), 1920u + ringing);
        p->process (buffer.pointers.data(), 2, 256, { { 50, id ("feedback"), 0.0, true } });
        EXPECT_EQ (tail->get (p->raw()), 20u * 960u + ringing);
        // Three changes so far: the feedback set, modulated away, and let go again.
        EXPECT_EQ (p->tailchanges.load(), 3);
        p->process (buffer.pointers.data(), 2, 256, { { 0, id ("hold"), 1.0 } });
        EXPECT_EQ (p->tailchanges.load(), 4);
        // CLAP takes a tail of INT32_MAX or more as endless.
        EXPECT_GE (tail->get (p->raw()), (uint32_t) INT32_MAX) << "held, the repeats never end";
        // Hold ends and the feedback goes to full in the same block, so the tail is still endless,
        // now for another reason.
        p->process (buffer.pointers.data(), 2, 256, { { 0, id ("hold"), 0.0 }, { 0, id ("feedback"), 1.0 } });
        EXPECT_GE (tail->get (p->raw()), (uint32_t) INT32_MAX) << "at full feedback they sustain themselves";
    });
    audio.join();
    p->audiothread = std::this_thread::get_id();
    EXPECT_EQ (p->misplacedtailchanges.load(), 0);
    p->deactivate();
}

TEST_F (clapfixture, changes_the_plugin_makes_reach_the_host)
{
    // A fresh instance activated at 96 kHz switches its oversampling off; the host hears of it.
    auto p = make();
    ASSERT_TRUE (p->activate (96000, 256));
    // Pumping runs the plug-in's main-thread work, through which its request for a flush reaches
    // the host. The value itself comes with the next process call.
    p->pump (50);
    EXPECT_GT (p->flushrequests.load(), 0);
    stereo buffer (256);
    p->process (buffer.pointers.data(), 2, 256);
    bool heard = false;
    for (const auto& e : p->outputvalues)
        heard = heard || (e.param_id == id ("oversampling") && e.value == 0.0);
    EXPECT_TRUE (heard);
    p->deactivate();
}

TEST_F (clapfixture, separate_input_and_output_buffers)
{
    auto a = make();
    auto b = make();
    // Both instances get the same settings and the same activation, so the way the buffers are
    // handed over is the one difference between them.
    for (auto* p : { a.get(), b.get() })
    {
        p->flush ({ { 0, id ("time"), 0.0 }, { 0, id ("wet"), 0.5 } });
        ASSERT_TRUE (p->activate (48000, 256));
    }
    stereo inplace (256), in (256), out (256);
    for (size_t i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            inplace.data[(size_t) ch][i] = in.data[(size_t) ch][i] = std::sin (0.1f * (float) i + (float) ch);
    for (auto& c : out.data)
        std::fill (c.begin(), c.end(), 9.0f);

    a->process (inplace.pointers.data(), 2, 256);

    clap_audio_buffer_t input {}, output {};
    input.data32 = in.pointers.data();
    input.channel_count = 2;
    output.data32 = out.pointers.data();
    output.channel_count = 2;
    // An event list that reports a size of 0; its get callback has nothing to give and returns
    // null.
    clap_input_events_t none { nullptr, [] (const clap_input_events_t*) { return 0u; },
                               [] (const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; } };
    clap_process_t process {};
    process.frames_count = 256;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &none;
    // The plug-in is called directly here, because the test host's own process call takes one set
    // of pointers for both directions.
    b->raw()->process (b->raw(), &process);

    EXPECT_EQ (out.data, inplace.data) << "the same result whether or not the host processes in place";
    // Without this a plug-in that merely copied its input could pass, in both instances alike.
    EXPECT_NE (in.data, out.data);
    a->deactivate();
    b->deactivate();
}

TEST_F (clapfixture, randomize_is_announced_to_the_host)
{
    auto p = make();
    ASSERT_TRUE (p->activate (48000, 256));
    stereo buffer (256);
    p->process (buffer.pointers.data(), 2, 256);
    // One block is run and its output values dropped first, so that anything announced because of
    // the activation is not counted as the work of the randomizing.
    p->outputvalues.clear();
    p->flush ({ { 0, id ("randomize"), 1.0 } });
    // A set, since a parameter may be reported more than once and should count as one.
    std::set<clap_id> changed;
    for (const auto& e : p->outputvalues)
        changed.insert (e.param_id);
    EXPECT_GE (changed.size(), 6u) << "the parameters it drew are sent back";
    EXPECT_EQ (changed.count (id ("randomize")), 0u) << "the host's own change is not echoed";
    EXPECT_EQ (changed.count (id ("wet")), 0u);
    // The host is told of the edit from the message loop: never from inside the calls that announce a change,
    // where JUCE holds its listener locks.
    EXPECT_EQ (p->dirtymarks.load(), 0);
    p->pump (50);
    EXPECT_GT (p->dirtymarks.load(), 0);
    p->deactivate();
}

TEST_F (clapfixture, pitch_automation_sounds_the_same_live_and_offline)
{
    // A pitch value in every block (a sweep, with jumps), rendered in real time with the blocks back to back, as a
    // host bouncing without announcing it does, must equal the offline render sample for sample: each value is
    // made where it arrives, whatever the host's pace and block size.
    for (const uint32_t frames : { 16u, 64u, 512u })
    {
        std::vector<float> offline;
        // The offline render has to come first: the live one is compared with it.
        for (const bool live : { false, true })
        {
            auto p = make();
            const auto* render = p->extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
            ASSERT_NE (render, nullptr);
            ASSERT_TRUE (render->set (p->raw(), live ? CLAP_RENDER_REALTIME : CLAP_RENDER_OFFLINE));
            p->flush ({ { 0, id ("time"), 0.05 }, { 0, id ("feedback"), 0.8 }, { 0, id ("wet"), 1.0 } });
            ASSERT_TRUE (p->activate (48000, frames));
            std::vector<float> out;
            // Two seconds of sound: 6000 blocks of 16 frames, 1500 of 64, or 187 of 512, where the
            // last half block is dropped.
            const int blocks = (int) (2 * 48000 / frames);
            for (int b = 0; b < blocks; ++b)
            {
                stereo buffer (frames);
                for (auto& c : buffer.data)
                    for (size_t i = 0; i < frames; ++i)
                        c[i] = 0.3f * std::sin (0.02f * (float) (b * (int) frames + (int) i));
                const double sweep = -12.0 + 24.0 * b / blocks;
                // Every 97th block, starting with block 50, leaves the sweep for 7 semitones and
                // returns in the next one, two large jumps in a row. Even the shortest render, 187
                // blocks, has two such places (50 and 147).
                const double semitones = b % 97 == 50 ? 7.0 : sweep;
                p->process (buffer.pointers.data(), 2, frames, { { frames / 2, id ("pitch"), semitones } });
                out.insert (out.end(), buffer.data[0].begin(), buffer.data[0].end());
                out.insert (out.end(), buffer.data[1].begin(), buffer.data[1].end());
            }
            p->deactivate();
            if (! live)
                offline = out;
            else
            {
                ASSERT_EQ (out.size(), offline.size());
                size_t differ = 0;
                // Finding the first difference, instead of comparing the vectors whole, gives a
                // short message. The position counts values in `out`, where each block is stored
                // as its left and then its right channel.
                while (differ < out.size() && out[differ] == offline[differ])
                    ++differ;
                EXPECT_EQ (differ, out.size()) << "blocks of " << frames << ": the live render departs at value "
                                               << differ;
            }
        }
    }
}

TEST_F (clapfixture, values_sent_with_the_first_block_are_where_the_sound_starts)
{
    // Automation at the start of playback comes as events at time 0 of the first process call after activation.
    // The repeats are then exactly those of an instance that had the values before it was activated.
    const double onesecond = std::sqrt (0.98 / 5.98);
    const std::vector<claphost::paramchange> values = {
        { 0, id ("time"), onesecond }, { 0, id ("pingpong"), 0.5 }, { 0, id ("pingpostfeedback"), 1.0 },
        { 0, id ("modamp"), 0.4 },     { 0, id ("hold"), 0.0 },     { 0, id ("pitch"), 5.0 },
        { 0, id ("feedback"), 0.5 },   { 0, id ("wet"), 1.0 },      { 0, id ("lowpass"), 0.0 },
        { 0, id ("oversampling"), 0.0 },
    };
    std::vector<std::vector<float>> renders;
    for (const bool withfirstblock : { false, true })
    {
        auto p = make();
        // The first render has the values before the activation, the second gets them as events at
        // time 0 of block 0; nothing else differs.
        if (! withfirstblock)
            p->flush (values);
        ASSERT_TRUE (p->activate (48000, 512));
        std::vector<float> out;
        for (int b = 0; b < 150; ++b)
        {
            stereo buffer (512);
            if (b == 0)
                for (auto& c : buffer.data)
                    for (size_t i = 0; i < 512; ++i)
                        c[i] = 0.5f * std::sin (0.06f * (float) i);
            p->process (buffer.pointers.data(), 2, 512, withfirstblock && b == 0 ? values : std::vector<claphost::paramchange> {});
            out.insert (out.end(), buffer.data[0].begin(), buffer.data[0].end());
        }
        renders.push_back (out);
        p->deactivate();
    }
    // Exact equality leaves no room for a ramp from the old values: events at the very start must
    // be jumped to. The 76800 samples rendered go well past the one-second delay time.
    EXPECT_EQ (renders[1], renders[0]);

    // Time alone: the repeat of an impulse at exactly one second.
    auto p = make();
    p->flush ({ { 0, id ("modamp"), 0.0 }, { 0, id ("oversampling"), 0.0 }, { 0, id ("wet"), 1.0 }, { 0, id ("feedback"), 0.0 } });
    ASSERT_TRUE (p->activate (48000, 512));
    std::vector<int> echoes;
    // 100 blocks are 51200 samples, enough to reach the repeat at 48000.
    for (int b = 0; b < 100; ++b)
    {
        stereo buffer (512);
        if (b == 0)
            buffer.data[0][0] = buffer.data[1][0] = 1.0f;
        p->process (buffer.pointers.data(), 2, 512, b == 0 ? std::vector<claphost::paramchange> { { 0, id ("time"), onesecond } }
                                                           : std::vector<claphost::paramchange> {});
        for (size_t i = 0; i < 512; ++i)
            if (std::abs (buffer.data[0][i]) > 0.3f)
                echoes.push_back (b * 512 + (int) i);
    }
    // The list must hold this one position. With the mix at full wet the impulse itself, at sample
    // 0, may not come through, and a time still gliding from its old value would put the repeat
    // elsewhere.
    EXPECT_EQ (echoes, (std::vector<int> { 48000 }));
    p->deactivate();
}

TEST (clapmainthread, automated_randomize_runs_whatever_loop_the_host_offers)
{
    // Randomizing belongs on the main thread. A host that watches no descriptors and offers no timers still runs
    // main-thread work when the plug-in asks for it through request_callback.
    std::string error;
    auto m = claphost::module::load (pluginpath, error);
    ASSERT_NE (m, nullptr) << error;
    // Three hosts: one with neither kind of loop support, and two that offer one kind each.
    for (const claphost::offers loop : { claphost::offers { false, false }, claphost::offers { false, true },
                                         claphost::offers { true, false } })
    {
        claphost::instance p (*m, pluginid, error, loop);
        ASSERT_TRUE (p.ok()) << error;
        ASSERT_TRUE (p.activate (48000, 256));
        double before = 0.0, after = 0.0;
        ASSERT_TRUE (p.value (claphost::hashedid ("time"), before));
        // The host's automation reaches the plug-in on its audio thread.
        std::thread audio ([&] {
            p.audiothread = std::this_thread::get_id();
            stereo buffer (256);
            p.process (buffer.pointers.data(), 2, 256);
            p.process (buffer.pointers.data(), 2, 256, { { 0, claphost::hashedid ("randomize"), 1.0 } });
        });
        audio.join();
        p.audiothread = std::this_thread::get_id();
        // The audio thread only hands the job over, so the main thread has to pump until the time
        // has moved, at most 100 rounds. If it never moves, `after` still equals `before` and the
        // check below fails.
        for (int i = 0; i < 100 && p.value (claphost::hashedid ("time"), after) && after == before; ++i)
            p.pump (10);
        EXPECT_NE (after, before) << "descriptors " << loop.fds << ", timers " << loop.timers;
        p.deactivate();
    }
}

TEST_F (clapfixture, offline_rendering_follows_automation_at_once)
{
    // Offline, a pitch change is made inside the block that brings it, so a bounce is the same every time, however
    // fast or slow the host runs the blocks (here the second run pauses after each change).
    std::vector<float> first;
    for (int run = 0; run < 2; ++run)
    {
        auto p = make();
        const auto* render = p->extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
        ASSERT_NE (render, nullptr);
        EXPECT_FALSE (render->has_hard_realtime_requirement (p->raw()));
        ASSERT_TRUE (render->set (p->raw(), CLAP_RENDER_OFFLINE));
        // A mode that CLAP does not define is refused, and the render goes on in the offline mode
        // set just before.
        EXPECT_FALSE (render->set (p->raw(), 7));
        p->flush ({ { 0, id ("time"), 0.0 }, { 0, id ("feedback"), 0.9 }, { 0, id ("wet"), 1.0 } });
        ASSERT_TRUE (p->activate (48000, 128));
        std::vector<float> out;
        for (int b = 0; b < 200; ++b)
        {
            stereo buffer (128);
            for (auto& c : buffer.data)
                for (size_t i = 0; i < 128; ++i)
                    c[i] = 0.3f * std::sin (0.02f * (float) (b * 128 + (int) i));
            std::vector<claphost::paramchange> changes;
            // Ten of the 200 blocks (10, 30 and so on up to 190) bring a pitch in mid-block: -6,
            // -3, 0, 3 and 6 semitones, then the same five again.
            if (b % 20 == 10)
                changes.push_back ({ 64, id ("pitch"), (double) ((b / 20) % 5) * 3.0 - 6.0 });
            p->process (buffer.pointers.data(), 2, 128, changes);
            out.insert (out.end(), buffer.data[0].begin(), buffer.data[0].end());
            // A block of 128 frames lasts 2.7 ms at 48 kHz, so a pause of 10 ms would give work
            // finished in the background time to land in a different block than in the first run.
            if (run == 1 && ! changes.empty())
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        if (run == 0)
            first = out;
        else
            EXPECT_EQ (out, first);
        p->deactivate();
    }
}

TEST_F (clapfixture, preset_discovery_lists_every_sound_once_with_its_category_and_each_loads)
{
    const auto presets = m->presets (pluginid);
    ASSERT_GE (presets.size(), 40u);
    const std::set<std::string> categories { "classic", "rhythmic", "stereo", "modulated", "pitch", "reverse", "ambient", "lo-fi" };
    std::set<std::string> keys, seen;
    auto p = make();
    const auto* load = p->extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    ASSERT_NE (load, nullptr);
    for (const auto& preset : presets)
    {
        // insert reports false in `second` when the key was there already, which is how a sound
        // listed twice is caught.
        EXPECT_TRUE (keys.insert (preset.key).second) << preset.key;
        // Fatal, because the category is read from features[0] right after.
        ASSERT_EQ (preset.features.size(), 1u) << preset.name;
        EXPECT_TRUE (categories.count (preset.features[0])) << preset.name << ": " << preset.features[0];
        seen.insert (preset.features[0]);
        // The location is null, so the key alone has to find the sound.
        EXPECT_TRUE (load->from_location (p->raw(), preset.kind, nullptr, preset.key.c_str())) << preset.key;
    }
    EXPECT_EQ (seen, categories) << "every category has sounds";
}
