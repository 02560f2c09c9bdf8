// The LV2 build as an LV2 host loads a session: the values a host restores (the plug-in's saved state, or its
// parameters as patch:Set messages with the first block) are where the sound starts, so the repeats come at the
// stored time from the first one, with no glide from the defaults.
#include "lv2host.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <memory>

namespace
{
constexpr int rate = 48000, block = 512;
const std::string uri = TWNDL_LV2_URI;

std::string parameter (const char* id)
{
    return uri + ":" + id;
}

// A knob time of 0.25 is 20 ms + 5.98 s / 16: 393.75 ms, 18900 samples.
const lv2host::settings session = {
    { parameter ("time"), 0.25f },   { parameter ("feedback"), 0.5f }, { parameter ("wet"), 1.0f },
    { parameter ("modamp"), 0.0f },  { parameter ("lowpass"), 0.0f },  { parameter ("oversampling"), 0.0f },
};
constexpr int period = 18900;

// The frames of one channel, from the first block on, where the output stands above 0.1.
std::vector<int> repeats (lv2host::instance& plugin, int blocks, bool impulse)
{
    std::vector<float> click ((size_t) block, 0.0f), silence ((size_t) block, 0.0f);
    click[0] = 1.0f;
    std::vector<int> found;
    for (int b = 0; b < blocks; ++b)
    {
        const bool first = b == 0 && impulse;
        plugin.process (first ? click.data() : silence.data(), first ? click.data() : silence.data());
        for (int k = 0; k < block; ++k)
            if (std::abs (plugin.out[0][(size_t) k]) > 0.1f && b * block + k > 0)
                found.push_back (b * block + k);
    }
    return found;
}

// The plug-in in a host, and a session as the host saved it after a block of playing.
struct lv2 : testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (plugin, nullptr) << uri << " is not on LV2_PATH";
        lv2host::instance before (h, plugin, {}, session);
        repeats (before, 1, false);
        saved = before.savedstring();
        ASSERT_FALSE (saved.empty());
    }

    lv2host::host h { rate, block };
    const LilvPlugin* plugin = h.plugin (uri);
    std::string saved;
};
} // namespace

TEST_F (lv2, a_restored_session_repeats_at_its_stored_time_from_the_first_repeat)
{

    struct loading
    {
        const char* what;
        bool restore;     // the saved state, through the state interface
        bool patches;     // the parameters as patch:Set messages with the first block
        int runningfirst; // blocks the host runs before it loads
    };
    const loading ways[] = {
        { "state restored before the first block", true, false, 0 },
        { "state restored while the engine runs", true, false, 40 },
        { "parameters sent with the first block", false, true, 0 },
        { "state restored, then its parameters sent again", true, true, 0 },
    };
    const std::vector<int> expected = { period, 2 * period, 3 * period };
    for (const auto& way : ways)
    {
        lv2host::instance delay (h, plugin, {}, {});
        repeats (delay, way.runningfirst, false);
        if (way.restore)
            delay.restorestring (saved);
        if (way.patches)
            delay.send (session);
        EXPECT_EQ (repeats (delay, 3 * period / block + 4, true), expected) << way.what;
    }
}

// An LV2 host (Ardour's generic controls and automation lanes) knows a parameter's value only from the patch:Set
// messages the plug-in sends: a fresh instance announces every one of its settings with its first block, and a
// restored state announces what it restored.
TEST_F (lv2, the_host_learns_every_parameter_value_from_the_plugin)
{

    lv2host::instance delay (h, plugin, {}, {});
    repeats (delay, 1, false);

    // Each writable parameter, at the default its description gives (a fresh instance plays its defaults).
    LilvNodes* writable = lilv_world_find_nodes (h.world, lilv_plugin_get_uri (plugin), h.writable, nullptr);
    LilvNode* defaultkey = lilv_new_uri (h.world, LV2_CORE__default);
    size_t count = 0;
    LILV_FOREACH (nodes, i, writable)
    {
        const LilvNode* property = lilv_nodes_get (writable, i);
        LilvNode* fallback = lilv_world_get (h.world, property, defaultkey, nullptr);
        ASSERT_NE (fallback, nullptr) << lilv_node_as_uri (property);
        const auto found = delay.announced.find (lilv_node_as_uri (property));
        ASSERT_NE (found, delay.announced.end()) << lilv_node_as_uri (property) << " was never announced";
        EXPECT_NEAR (found->second, lilv_node_as_float (fallback), 1e-6f) << lilv_node_as_uri (property);
        lilv_node_free (fallback);
        ++count;
    }
    lilv_node_free (defaultkey);
    lilv_nodes_free (writable);
    EXPECT_EQ (count, delay.announced.size());
    EXPECT_GE (count, 12u);

    delay.announced.clear();
    delay.restorestring (saved);
    repeats (delay, 1, false);
    for (const auto& [id, value] : session)
    {
        const auto found = delay.announced.find (id);
        ASSERT_NE (found, delay.announced.end()) << id << " was not announced after the restore";
        EXPECT_NEAR (found->second, value, 1e-6f) << id;
    }
}

// The designed sounds are presets of the bundle, beside the programs: a host lists each by its name, and restoring
// one moves the parameters to the sound (the way choosing it in the editor does, gliding there).
TEST_F (lv2, every_designed_sound_is_a_preset_that_moves_the_parameters)
{
    std::set<std::string> names;
    LilvNode* presetclass = lilv_new_uri (h.world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetclass);
    lilv_node_free (presetclass);
    LilvNode* label = lilv_new_uri (h.world, LILV_NS_RDFS "label");
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (h.world, preset);
        if (LilvNode* name = lilv_world_get (h.world, preset, label, nullptr))
        {
            names.insert (lilv_node_as_string (name));
            lilv_node_free (name);
        }
    }
    lilv_node_free (label);
    lilv_nodes_free (presets);

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator (TWNDL_SOUNDS_DIR))
    {
        if (entry.path().extension() != ".sound")
            continue;
        ++files;
        std::ifstream in (entry.path());
        std::string line;
        std::getline (in, line);
        const std::string name = line.substr (line.find (':') + 2);
        EXPECT_EQ (names.count (name), 1u) << name << " is not a preset of the bundle";
    }
    EXPECT_GE (files, 24);
    EXPECT_EQ (names.count ("Program 1"), 1u) << "the programs stay listed";

    lv2host::instance delay (h, plugin, {}, {});
    repeats (delay, 1, false);
    delay.announced.clear();
    delay.restorepreset (uri + ":sound-octave-fall");
    // The glide runs on the plug-in's own timer for about half a second (longer on a busy machine).
    const auto landed = [&] {
        const auto p = delay.announced.find (parameter ("pitch"));
        return p != delay.announced.end() && std::abs (p->second + 12.0f) < 1e-4f;
    };
    for (int b = 0; b < 250 && ! landed(); ++b)
    {
        repeats (delay, 1, false);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    const auto pitch = delay.announced.find (parameter ("pitch"));
    ASSERT_NE (pitch, delay.announced.end()) << "the pitch never moved";
    EXPECT_NEAR (pitch->second, -12.0f, 1e-4f);
}
