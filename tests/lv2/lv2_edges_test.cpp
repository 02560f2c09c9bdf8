// The LV2 build under a careless or hostile host: a session reopened with the randomize button left on, damaged
// state strings, and a host sequence that fills its whole buffer while every port moves.
#include "portnumbers.h"
#include "lv2/statestring.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace
{
constexpr int rate = 48000, block = 512;
const std::string uri = TWNDL_LV2_URI;

// Blocks of silence, with pauses long enough for the plug-in's message thread to do what it was asked (a draw of
// randomize runs there, on a timer).
void play (lv2host::instance& plugin, int blocks, int pausems = 0)
{
    std::vector<float> silence ((size_t) block, 0.0f);
    for (int b = 0; b < blocks; ++b)
    {
        plugin.process (silence.data(), silence.data());
        if (pausems > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pausems));
    }
}

// The plug-in's state as text lines (version, program, hold, oversampling, then the programs).
std::vector<std::string> statelines (lv2host::instance& plugin)
{
    std::istringstream text (lv2host::juce64decode (plugin.savedstring()));
    std::vector<std::string> lines;
    for (std::string line; std::getline (text, line);)
        lines.push_back (line);
    return lines;
}

struct lv2edges : testing::Test
{
    void SetUp() override { ASSERT_NE (plugin, nullptr) << uri << " is not on LV2_PATH"; }

    lv2host::host h { rate, block };
    const LilvPlugin* plugin = h.plugin (uri);
};
} // namespace

TEST_F (lv2edges, a_session_reopened_with_randomize_on_keeps_its_sound)
{
    // A session of a host that knows no triggers and had no editor open: the button's port stayed on when it was
    // saved. Reopened, the port's value is part of the session, not a press.
    std::string saved;
    {
        lv2host::instance before (h, plugin, inunits ({ { "time", 0.25f }, { "feedback", 0.6f }, { "pitch", 7.0f } }));
        play (before, 2);
        saved = before.savedstring();
    }
    for (const int runningfirst : { 0, 40 })
    {
        lv2host::instance reopened (h, plugin, { { "randomize", 1.0f } });
        play (reopened, runningfirst);
        reopened.restorestring (saved);
        const auto restored = statelines (reopened);
        play (reopened, 10, 30);
        EXPECT_EQ (statelines (reopened), restored) << "a random draw replaced the session (" << runningfirst << " blocks first)";

        // The host turning the button off and on again is a press.
        reopened.set ({ { "randomize", 0.0f } });
        play (reopened, 1);
        reopened.set ({ { "randomize", 1.0f } });
        play (reopened, 10, 30);
        EXPECT_NE (statelines (reopened), restored) << "a press drew nothing";
    }
}

TEST (lv2statestring, only_a_whole_memory_block_text_is_accepted)
{
    struct text
    {
        std::string value;
        bool valid;
    };
    // Three bytes take four digits, four bytes six.
    for (const auto& [value, valid] : { text { "3.ABCD", true }, text { "4.ABCDEF", true }, text { "0.", true },
                                        text { "-5.ABCDEF", false }, text { "+4.ABCDEF", false }, text { "4ABCDEF", false },
                                        text { ".ABCD", false }, text { "3.ABC", false }, text { "3.ABCDE", false },
                                        text { "3.AB!D", false }, text { "3.AB D", false }, text { "3.ABC\xc3\xa9", false },
                                        text { "99999999999999999999.A", false }, text { "1048577.A", false }, text { "", false } })
        EXPECT_EQ (statestring::valid (value.c_str(), value.size() + 1), valid) << value;
    // The size the host gives ends the text where no zero byte does.
    EXPECT_TRUE (statestring::valid ("3.ABCDgarbage", 6));
    EXPECT_FALSE (statestring::valid (nullptr, 0));
}

TEST_F (lv2edges, a_damaged_state_string_is_refused_and_the_plugin_keeps_its_settings)
{
    lv2host::instance delay (h, plugin, inunits ({ { "time", 0.4f }, { "wet", 0.7f } }));
    play (delay, 2);
    const auto before = statelines (delay);
    const std::string good = delay.savedstring();
    const std::string digits = good.substr (good.find ('.') + 1);
    for (const std::string& damaged : std::vector<std::string> { "-5." + digits, std::string ("18446744073709551611.") + digits,
                                        "2000000000." + digits, std::to_string (before.size()) + "." + digits,
                                        good.substr (0, good.size() - 7), good + "AAAA", "no state at all",
                                        "5.ABCDEFG" /* whole, but five bytes that are no state */ })
    {
        EXPECT_THROW (delay.restorestring (damaged), std::runtime_error) << damaged.substr (0, 30);
        play (delay, 1);
        EXPECT_EQ (statelines (delay), before) << damaged.substr (0, 30);
    }
    delay.restorestring (good);
    EXPECT_EQ (statelines (delay), before);
}

TEST_F (lv2edges, a_full_host_sequence_keeps_its_last_event_while_every_port_moves)
{
    // The host fills its sequence to the last bytes its buffer has (filler chunks, then a patch:Set of its own that
    // sets the dry/wet to 0), in a block where every port moves as well: the host's last event still counts.
    const LV2_URID chunk = h.id (LV2_ATOM__Chunk), set = h.id (LV2_PATCH__Set), property = h.id (LV2_PATCH__property),
                   value = h.id (LV2_PATCH__value), wet = h.id (uri + ":wet");
    constexpr uint32_t patchbytes = 16 + 72; // an event's header and the patch:Set object
    for (const uint32_t room : { 0u, 8u, 56u, 112u })
    {
        lv2host::instance delay (h, plugin, inunits ({ { "wet", 0.73f } }));
        play (delay, 1);
        delay.set (inunits ({ { "time", 0.3f },         { "sync", 2.0f },       { "modamp", 0.5f },  { "modfreq", 0.3f },
                     { "pingpong", 0.4f },     { "pingpostfeedback", 0.0f }, { "feedback", 0.7f }, { "reverse", 0.2f },
                     { "chew", 0.1f },         { "pitch", 3.0f },      { "lowpass", 0.2f }, { "wet", 0.9f },
                     { "hold", 1.0f },         { "randomize", 0.0f },  { "oversampling", 0.0f } }));
        delay.queue ([&] (LV2_Atom_Forge& forge) {
            // Up to the end of the buffer, less the room asked for and the host's own patch:Set.
            const uint32_t total = (uint32_t) lv2host::instance::atomcapacity - (uint32_t) sizeof (LV2_Atom_Sequence)
                                   - patchbytes - room;
            const std::vector<uint8_t> filler (4000, 0);
            for (uint32_t used = 0; used + 16 + 8 <= total;)
            {
                const uint32_t size = std::min<uint32_t> ((uint32_t) filler.size(), (total - used - 16) & ~7u);
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_atom (&forge, size, chunk);
                lv2_atom_forge_write (&forge, filler.data(), size);
                used += 16 + size;
            }
            lv2_atom_forge_frame_time (&forge, 100);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, set);
            lv2_atom_forge_key (&forge, property);
            lv2_atom_forge_urid (&forge, wet);
            lv2_atom_forge_key (&forge, value);
            lv2_atom_forge_float (&forge, 0.0f);
            lv2_atom_forge_pop (&forge, &object);
        });
        play (delay, 3);
        const auto lines = statelines (delay);
        ASSERT_GT (lines.size(), 20u);
        const int current = std::stoi (lines[1]);
        const auto valueof = [&] (int row) { return lines[(size_t) (4 + 13 * current + 1 + row)]; };
        EXPECT_EQ (valueof (11), "0") << "the host's last event was lost, " << room << " bytes to spare";
        EXPECT_EQ (valueof (0), "0.3") << "a port's change was lost";
        EXPECT_EQ (valueof (9), "3");
    }
}
