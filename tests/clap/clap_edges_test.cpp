// TWNDL.clap under a host that is legal but careless or hostile: texts in another encoding or naming no value,
// values that are not numbers, impossible sample rates, settings made before activation, a host that flushes late,
// a reset after loud echoes, damaged states, and an entry initialised on another thread.
#include "clapfixture.h"
#include "../state/damagedstates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <dlfcn.h>
#include <limits>
#include <set>
#include <string>
#include <thread>

namespace
{
// The tests write parameters as text keys, while events, value() and fromtext() take the clap_id
// that the host sees, so the key is hashed here the same way on each use.
clap_id id (const char* parameter)
{
    return claphost::hashedid (parameter);
}

using edges = clapfixture;

// The plug-in's values as the host reads them, in host order.
std::vector<double> values (const claphost::instance& p)
{
    std::vector<double> v;
    for (const auto& info : p.parameters())
    {
        // Starts afresh for each parameter, so a read that writes nothing gives 0.0 and not the
        // value of the parameter before it.
        double x = 0.0;
        p.value (info.id, x);
        v.push_back (x);
    }
    return v;
}
} // namespace

// Each row gives one text to fromtext() and compares only whether it was accepted; a text that
// reads must also give a finite value. One accepted text is then turned back into text to check
// the round trip.
TEST_F (edges, typed_texts_that_are_no_value_are_refused)
{
    auto p = make();
    struct typed
    {
        const char* parameter;
        std::string text;
        // The expected return of fromtext(): true if the text names a value of that parameter.
        bool reads;
    };
    // In UTF-8 the byte 0xE0 opens a sequence of three bytes, but a space and a 2 follow it. The
    // text starts with a readable 1, so a parser that stopped after the leading number would
    // accept it; the refusal has to come from the encoding.
    const std::string latin1 = "1 \xe0 2";
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\xc0a" would be one escape, not the byte 0xC0 followed by the letter a.
    const typed cases[] = {
        // Not UTF-8: Latin-1, stray and missing continuation bytes, an overlong pair, a surrogate.
        { "time", latin1, false },
        { "time", "\x80", false },
        { "pitch", "\xc0" "a", false },
        { "pitch", "\xe0\x41\x41", false },
        { "wet", "\xf0\x41\x41\x41", false },
        { "wet", "\xc1\x81", false },
        { "feedback", "0.5\xed\xa0\x80", false },
        // Well-formed, but naming no value.
        { "time", "", false },
        { "time", "garbage", false },
        { "time", "nan", false },
        { "feedback", "ms", false },
        { "hold", "garbage", false },
        { "hold", "nan", false },
        { "randomize", "", false },
        { "oversampling", "maybe", false },
        { "pingpostfeedback", "sideways", false },
        // What the parameters show, and what a musician types, still read.
        { "time", "500ms", true },
        { "time", "2s", true },
        { "pitch", "-7st", true },
        { "pitch", "off", true },
        { "lowpass", "1k", true },
        { "sync", "3en", true },
        { "hold", "on", true },
        { "hold", "Off", true },
        { "oversampling", "1", true },
        { "pingpostfeedback", "pre", true },
        { "wet", " .25", true },
        { "wet", "\xc3\xa9" "0.5", false }, // well-formed but not a number at its start
    };
    for (const auto& c : cases)
    {
        double v = -99.0;
        EXPECT_EQ (p->fromtext (id (c.parameter), c.text, v), c.reads) << c.parameter << " '" << c.text << "'";
        if (c.reads)
            EXPECT_TRUE (std::isfinite (v));
    }
    double v = 0.0;
    ASSERT_TRUE (p->fromtext (id ("time"), "500ms", v));
    EXPECT_EQ (p->text (id ("time"), v), "500ms");

    // A long text that is not UTF-8 (a host's buffer of Latin-1) is refused without reading past its end.
    std::string longtext (200000, '\xe9');
    // 0xE9 announces a sequence of three bytes, so each byte here calls for two continuation bytes
    // that never come, and the last one calls for two beyond the end of the text.
    EXPECT_FALSE (p->fromtext (id ("time"), longtext, v));
}

// The same bad changes go in by both routes a host has, a flush while inactive and a block while
// active, and the full list of values is compared after each.
TEST_F (edges, values_that_are_not_numbers_change_nothing)
{
    auto p = make();
    // Oversampling is set explicitly because activation may otherwise choose it from the sample
    // rate, which could change the values between the two comparisons for a reason unrelated to
    // the bad numbers.
    p->flush ({ { 0, id ("time"), 0.7 }, { 0, id ("oversampling"), 1.0 } });
    const auto before = values (*p);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<claphost::paramchange> changes;
    for (const auto& info : p->parameters())
        for (const double bad : { nan, inf, -inf })
            changes.push_back ({ 0, info.id, bad });
    p->flush (changes);
    // The comparison is exact, and a stored NaN would fail it too, since NaN is not equal even to
    // itself.
    EXPECT_EQ (values (*p), before) << "through a flush";

    ASSERT_TRUE (p->activate (48000, 256));
    stereo buffer (256);
    p->process (buffer.pointers.data(), 2, 256, changes);
    EXPECT_EQ (values (*p), before) << "through a block";
    for (const auto& c : buffer.data)
        for (const float x : c)
            ASSERT_TRUE (std::isfinite (x));
    p->deactivate();

    char shown[64] = "unchanged";
    const auto* params = p->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    EXPECT_FALSE (params->value_to_text (p->raw(), id ("time"), nan, shown, sizeof (shown)));
}

// The accepted range is 8000 to 384000 with both ends included: 7999 and 384001 lie just outside
// it. One instance takes all the refusals and must still activate afterwards.
TEST_F (edges, activation_refuses_rates_the_engine_does_not_run_at)
{
    auto p = make();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // NaN needs a case of its own: it compares false with everything, so a check of the form
    // "below the minimum or above the maximum" would let it through.
    for (const double rate : { 0.0, -48000.0, nan, inf, -inf, 1e9, 7999.0, 384001.0 })
        EXPECT_FALSE (p->activate (rate, 256)) << rate;
    for (const double rate : { 8000.0, 384000.0 })
    {
        ASSERT_TRUE (p->activate (rate, 256)) << rate;
        stereo buffer (256);
        // A single full-scale sample gives the engine something other than silence to work on. The
        // block is processed in place, so the loop below reads the output from the same buffer.
        buffer.data[0][0] = 1.0f;
        p->process (buffer.pointers.data(), 2, 256);
        for (const auto& c : buffer.data)
            for (const float x : c)
                ASSERT_TRUE (std::isfinite (x)) << rate;
        // CLAP allows activate() only on an inactive plug-in, so each rate has to be closed before
        // the next is tried.
        p->deactivate();
    }
}

TEST_F (edges, a_value_set_before_activation_is_kept)
{
    // A fresh instance at a high rate starts without oversampling, unless the host has chosen it.
    for (const double chosen : { 1.0, 0.0 })
    {
        auto p = make();
        p->flush ({ { 0, id ("oversampling"), chosen } });
        ASSERT_TRUE (p->activate (96000, 256));
        // Neither possible setting is -1, so a read that writes nothing cannot pass for a kept
        // value.
        double v = -1.0;
        p->value (id ("oversampling"), v);
        EXPECT_EQ (v, chosen);
        p->deactivate();
    }
    // The counterpart without a flush: here activation is free to choose, which shows that the 1.0
    // kept above came from the host's setting and not from the rate.
    auto p = make();
    ASSERT_TRUE (p->activate (96000, 256));
    double v = -1.0;
    p->value (id ("oversampling"), v);
    EXPECT_EQ (v, 0.0) << "the rate's default for a value nobody set";
    p->deactivate();
}

TEST_F (edges, a_host_that_flushes_late_still_hears_every_latest_value)
{
    // Sounds loaded one after another, their glides running on the main thread for seconds, and no block or flush
    // meanwhile: every tick of a glide sets eleven parameters, so more than a thousand changes wait. The next flush
    // brings each parameter's latest value, once.
    auto p = make();
    const auto* presets = p->extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    ASSERT_NE (presets, nullptr);
    for (const char* key : { "dub-ping-pong", "octave-fall", "tape-wobble", "ambient-trail", "broken-gate", "dark-wash",
                             "doubler", "octave-climb" })
    {
        ASSERT_TRUE (presets->from_location (p->raw(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key));
        // Eight sounds at 700 ms each make 5.6 seconds of glides. At eleven changes a tick, about
        // 91 ticks are enough to pass a thousand waiting changes.
        p->pump (700);
    }
    // Drops whatever was collected earlier, so that the checks below see only what this one flush
    // delivers.
    p->outputvalues.clear();
    p->flush ({});
    std::set<clap_id> sent;
    for (const auto& e : p->outputvalues)
        EXPECT_TRUE (sent.insert (e.param_id).second) << "one value per parameter";
    EXPECT_GE (sent.size(), 10u);
    const auto now = values (*p);
    const auto params = p->parameters();
    for (size_t i = 0; i < params.size(); ++i)
    {
        // Starts from the current value, so a parameter the flush did not send passes here; the
        // count above is what ensures that enough of them were sent.
        double heard = now[i];
        for (const auto& e : p->outputvalues)
            if (e.param_id == params[i].id)
                heard = e.value;
        EXPECT_EQ (heard, now[i]) << params[i].name;
    }
}

TEST_F (edges, changes_a_host_refuses_wait_until_it_takes_them)
{
    // The last value the host heard of each parameter, and whether every gesture it heard begin has ended.
    const auto heard = [] (const claphost::instance& p) {
        std::map<clap_id, double> last;
        // Events are stored in the order they arrived, so a later one overwrites an earlier one
        // and the latest value remains.
        for (const auto& e : p.outputvalues)
            last[e.param_id] = e.value;
        return last;
    };
    const auto gesturesbalanced = [] (const claphost::instance& p) {
        // Counts open gestures per parameter: a begin adds one and an end takes one away. An end
        // without a begin gives -1 and a second begin before the end gives 2, and both fail at
        // once; a begin without an end leaves 1 and fails in the final check.
        std::map<clap_id, int> open;
        for (const auto& g : p.outputgestures)
        {
            open[g.param_id] += g.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 1 : -1;
            if (open[g.param_id] < 0 || open[g.param_id] > 1)
                return false;
        }
        return std::all_of (open.begin(), open.end(), [] (const auto& o) { return o.second == 0; });
    };
    // Compares only the parameters the host has heard of and returns how many there were. Callers
    // must check that number, because with nothing heard there would be nothing to disagree.
    const auto matches = [&] (const claphost::instance& p) {
        const auto last = heard (p);
        const auto now = values (p);
        const auto params = p.parameters();
        int matched = 0;
        for (size_t i = 0; i < params.size(); ++i)
            if (const auto it = last.find (params[i].id); it != last.end())
            {
                EXPECT_EQ (it->second, now[i]) << params[i].name;
                ++matched;
            }
        return matched;
    };

    // Active: a randomize while the host's queue is full, then room for three events a block.
    {
        auto p = make();
        ASSERT_TRUE (p->activate (48000, 256));
        stereo buffer (256);
        p->process (buffer.pointers.data(), 2, 256);
        // acceptedoutput is the number of output events the host will still take: 0 refuses
        // everything, and -1, used further down, sets no limit.
        p->acceptedoutput = 0;
        p->flush ({ { 0, id ("randomize"), 1.0 } });
        for (int b = 0; b < 3; ++b)
            p->process (buffer.pointers.data(), 2, 256);
        EXPECT_TRUE (p->outputvalues.empty());
        // Shows that the plug-in did offer its changes, so the empty list above means refusal and
        // not that nothing was sent.
        EXPECT_GT (p->refusedoutput, 0);
        for (int b = 0; b < 10; ++b)
        {
            // The allowance is used up by each block and has to be renewed: ten blocks of three
            // leave room for 30 events, gestures included.
            p->acceptedoutput = 3;
            p->process (buffer.pointers.data(), 2, 256);
        }
        EXPECT_GE (matches (*p), 6) << "each value drawn reaches the host";
        p->deactivate();
    }
    // Inactive: a sound's glide while the host refuses its flush; the plug-in asks for another flush, which it takes.
    {
        auto p = make();
        const auto* presets = p->extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
        ASSERT_NE (presets, nullptr);
        ASSERT_TRUE (presets->from_location (p->raw(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "dub-ping-pong"));
        p->pump (700);
        p->acceptedoutput = 2;
        p->flush ({});
        EXPECT_EQ (p->outputvalues.size() + p->outputgestures.size(), 2u);
        // Read after the partly refused flush, so only a request made during the pump below can
        // raise the count.
        const int asked = p->flushrequests.load();
        p->acceptedoutput = -1;
        p->pump (300);
        EXPECT_GT (p->flushrequests.load(), asked) << "the refused changes ask for a flush of their own";
        p->flush ({});
        EXPECT_GE (matches (*p), 6);
        // The gestures of both flushes are checked together: a begin taken among the first two
        // events needs its end from the second flush.
        EXPECT_TRUE (gesturesbalanced (*p));
    }
}

TEST_F (edges, a_state_stream_that_never_ends_is_refused_as_it_is_read)
{
    auto p = make();
    std::vector<uint8_t> before;
    ASSERT_TRUE (p->save (before));
    const auto* state = p->extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);
    // Line after line of ones, for ever.
    uint64_t given = 0;
    // The context points at the byte counter. Every read is filled to the size asked for, and the
    // newline is written only if there is room for a second byte. As the stream reports neither an
    // end (0) nor an error (-1), only the loader can stop the reading.
    clap_istream_t endless { &given, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                                std::memset (buffer, '1', (size_t) size);
                                if (size > 1)
                                    static_cast<char*> (buffer)[1] = '\n';
                                *static_cast<uint64_t*> (s->ctx) += size;
                                return (int64_t) size;
                            } };
    EXPECT_FALSE (state->load (p->raw(), &endless));
    // 2 << 20 is 2,097,152 bytes. The counter holds what was handed out, so anything read ahead
    // counts as well.
    EXPECT_LE (given, (uint64_t) (2 << 20)) << "read no further than a state could go";
    std::vector<uint8_t> after;
    ASSERT_TRUE (p->save (after));
    EXPECT_EQ (after, before);
}

TEST_F (edges, reset_clears_every_echo)
{
    auto p = make();
    // The value for time solves 0.02 + 5.98 v² = 0.3, which gives v of about 0.216.
    p->flush ({ { 0, id ("time"), std::sqrt ((0.3 - 0.02) / 5.98) }, { 0, id ("feedback"), 0.8 }, { 0, id ("wet"), 1.0 },
                { 0, id ("pitch"), 7.0 }, { 0, id ("hold"), 1.0 } });
    ASSERT_TRUE (p->activate (48000, 480));
    // A fixed seed makes the noise the same on every run, and keeping it outside the loop makes
    // each block differ from the last. The product wraps at 32 bits, the shift leaves 24, which a
    // float holds exactly, and the result lies from -0.5 up to but not including 0.5. The first
    // sample is 3967065 / 16777216 - 0.5, about -0.264.
    std::uint32_t seed = 1;
    for (int b = 0; b < 100; ++b)
    {
        stereo buffer (480);
        for (auto& c : buffer.data)
            for (auto& x : c)
                x = (float) ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
        p->process (buffer.pointers.data(), 2, 480);
    }
    // Called while the plug-in is still active, so that deactivation cannot be what cleared the
    // echoes.
    p->raw()->reset (p->raw());
    double peak = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        // A new buffer for each block, since the last one now holds output and would feed it back
        // in as input. The 200 blocks cover two seconds.
        stereo buffer (480);
        p->process (buffer.pointers.data(), 2, 480);
        for (const auto& c : buffer.data)
            for (const float x : c)
                peak = std::max (peak, (double) std::abs (x));
    }
    EXPECT_LT (peak, 1e-6) << "silence in gives silence out after a reset, the frozen loop and the shifter included";
    p->deactivate();
}

TEST_F (edges, a_damaged_state_is_refused_and_changes_nothing)
{
    auto p = make();
    p->flush ({ { 0, id ("time"), 0.7 }, { 0, id ("pitch"), -5.0 }, { 0, id ("hold"), 1.0 } });
    std::vector<uint8_t> valid;
    ASSERT_TRUE (p->save (valid));
    // The state ends in a zero byte; the load further down that leaves out the last byte relies on
    // this.
    ASSERT_EQ (valid.back(), 0);

    auto q = make();
    std::vector<uint8_t> before;
    ASSERT_TRUE (q->save (before));
    const auto unchanged = [&] (const char* what) {
        std::vector<uint8_t> now;
        ASSERT_TRUE (q->save (now));
        EXPECT_EQ (now, before) << what;
    };
    // Stops at the first damaged state that is accepted, and names it. The instance is compared
    // once after them all, so a change made by any of them would still show unless a later one
    // undid it.
    for (const auto& bad : damagedstates (std::string (valid.begin(), valid.end())))
        ASSERT_FALSE (q->load (std::vector<uint8_t> (bad.bytes.begin(), bad.bytes.end()))) << bad.what;
    unchanged ("after every damaged state");
    ASSERT_TRUE (q->load (std::vector<uint8_t> (valid.begin(), valid.end() - 1))) << "only the final zero missing";
    std::vector<uint8_t> loaded;
    ASSERT_TRUE (q->save (loaded));
    // Saving again gives back the full bytes, the final zero included, although the state was
    // loaded without it.
    EXPECT_EQ (loaded, valid);
}

// Loads the module by hand instead of through the fixture, because the thread that first calls
// init() is the point of the test.
TEST (entry, juce_starts_on_the_main_thread_whatever_thread_initialises_the_entry)
{
    void* handle = dlopen (pluginpath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    ASSERT_NE (entry, nullptr);
    // Initialised twice, once on a thread that then ends; one deinit leaves the module initialised.
    std::thread other ([&] { EXPECT_TRUE (entry->init (pluginpath)); });
    // Joined before the second init(), so the two calls follow one another and never overlap.
    other.join();
    EXPECT_TRUE (entry->init (pluginpath));
    entry->deinit();

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE (factory, nullptr);
    clap_host_t host {};
    host.clap_version = CLAP_VERSION_INIT;
    host.name = host.vendor = host.url = host.version = "edges";
    host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
    // The host ignores every request, request_callback included, and offers no extensions. Work
    // the plug-in put off to a later main-thread call would therefore never run, and the flush
    // below would bring no drawn values.
    host.request_restart = host.request_process = host.request_callback = [] (const clap_host_t*) {};
    const auto* plugin = factory->create_plugin (factory, &host, pluginid);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->init (plugin));
    ASSERT_TRUE (plugin->activate (plugin, 48000, 1, 256));
    // Inactive again before the flush, because CLAP has an inactive plug-in flushed on the main
    // thread and an active one on the audio thread.
    plugin->deactivate (plugin);

    // The main thread is JUCE's message thread: randomizing, main-thread work, happens inside the host's flush
    // instead of waiting for a message loop that would run it on another thread.
    struct collected
    {
        // A set, so that its size counts different parameters and not repeated events for the same
        // one.
        std::set<clap_id> ids;
    } out;
    clap_output_events_t outputs { &out, [] (const clap_output_events_t* l, const clap_event_header_t* e) {
                                      // The type is checked before the cast, since gesture events
                                      // arrive through the same callback and have another layout.
                                      if (e->type == CLAP_EVENT_PARAM_VALUE)
                                          static_cast<collected*> (l->ctx)->ids.insert (
                                              reinterpret_cast<const clap_event_param_value_t*> (e)->param_id);
                                      return true;
                                  } };
    clap_event_param_value_t randomize {};
    randomize.header = { sizeof (randomize), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    randomize.param_id = id ("randomize");
    randomize.value = 1.0;
    // An input list of exactly one event: the context is the event itself, so the index can be
    // ignored.
    clap_input_events_t inputs { &randomize, [] (const clap_input_events_t*) { return 1u; },
                                 [] (const clap_input_events_t* l, uint32_t) {
                                     return &static_cast<const clap_event_param_value_t*> (l->ctx)->header;
                                 } };
    const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    params->flush (plugin, &inputs, &outputs);
    EXPECT_GE (out.ids.size(), 6u);

    // The order matters: the instance goes before the entry is closed, and the library is unloaded
    // last because both calls run code inside it. This deinit() matches the init() still
    // outstanding.
    plugin->destroy (plugin);
    entry->deinit();
    dlclose (handle);
}
