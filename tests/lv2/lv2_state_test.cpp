// The LV2 build as an LV2 host loads a session: the values a host restores (the plug-in's saved state, its control
// ports, or both) are where the sound starts, so the repeats come at the stored time from the first one, with no
// glide from the defaults. Its parameters are control ports at the plug-in's own defaults, and a port moves the
// plug-in when the host changes it, not when it merely holds an older value.
#include "portnumbers.h"
#include "state/sounds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr int rate = 48000, block = 512;
const std::string uri = TWNDL_LV2_URI;

// A knob time of 0.25 is 20 ms + 5.98 s / 16: 393.75 ms, 18900 samples.
const lv2host::settings knobs = {
    { "time", 0.25f },   { "feedback", 0.5f }, { "wet", 1.0f },
    { "modamp", 0.0f },  { "lowpass", 0.0f },  { "oversampling", 0.0f },
};
const lv2host::settings session = inunits (knobs);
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

// Line `n` of the plug-in's saved state: its version, program, hold and oversampling, then each program's name
// and its twelve values.
std::string stateline (lv2host::instance& plugin, int n)
{
    std::istringstream lines (lv2host::juce64decode (plugin.savedstring()));
    std::string line;
    for (int i = 0; i <= n; ++i)
        std::getline (lines, line);
    return line;
}

// The current program's value in `row`, as the state holds it.
std::string currentvalue (lv2host::instance& plugin, int row)
{
    return stateline (plugin, 4 + 13 * std::stoi (stateline (plugin, 1)) + 1 + row);
}

// The plug-in in a host, and a session as the host saved it after a block of playing.
struct lv2 : testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (plugin, nullptr) << uri << " is not on LV2_PATH";
        lv2host::instance before (h, plugin, session);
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
        bool ports;       // the control ports hold the session's values (else their defaults)
        int runningfirst; // blocks the host runs before it loads
    };
    const loading ways[] = {
        { "state restored before the first block", true, false, 0 },
        { "state restored while the engine runs", true, false, 40 },
        { "ports set before the first block", false, true, 0 },
        { "state restored and the ports set", true, true, 0 },
    };
    const std::vector<int> expected = { period, 2 * period, 3 * period };
    for (const auto& way : ways)
    {
        lv2host::instance delay (h, plugin, way.ports && way.runningfirst == 0 ? session : lv2host::settings {});
        repeats (delay, way.runningfirst, false);
        if (way.restore)
            delay.restorestring (saved);
        EXPECT_EQ (repeats (delay, 3 * period / block + 4, true), expected) << way.what;
    }
}

// Sessions saved before the ports held numbers in their units stored the knobs' 0..1 in them, and a state
// without the bridge's mark says so. Such a session plays its stored values whether the host hands the ports their
// old numbers or limits them to the new ranges; the host's later changes keep the old meaning (its automation),
// and the instance saves without the mark, so the session reopens the same way. A state saved with the mark reads
// its ports in units.
TEST_F (lv2, a_session_saved_before_the_ports_had_units_keeps_its_values)
{
    std::vector<float> mins (lilv_plugin_get_num_ports (plugin)), maxs (mins.size());
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), nullptr);
    const auto limited = [&] (const std::string& symbol, float value) {
        LilvNode* name = lilv_new_string (h.world, symbol.c_str());
        const auto i = lilv_port_get_index (plugin, lilv_plugin_get_port_by_symbol (plugin, name));
        lilv_node_free (name);
        return std::clamp (value, mins[i], maxs[i]);
    };
    struct saving
    {
        const char* what;
        bool marked;          // the state carries the bridge's mark
        bool limit;           // the host limited the old numbers to the ports' ranges
        float change;         // the host's later change of the time port
    };
    const saving ways[] = {
        { "saved with units", true, false, inunits ("time", 0.5f) },
        { "saved before, the old numbers in the ports", false, false, 0.5f },
        { "saved before, the old numbers limited to the new ranges", false, true, 0.5f },
    };
    const std::vector<int> expected = { period, 2 * period, 3 * period };
    for (const auto& way : ways)
    {
        lv2host::instance delay (h, plugin);
        repeats (delay, 1, false);
        for (const auto& [symbol, value] : way.marked ? session : knobs)
            delay.setunchecked (symbol, way.limit ? limited (symbol, value) : value);
        delay.restorestring (saved, way.marked);
        EXPECT_EQ (repeats (delay, 3 * period / block + 4, true), expected) << way.what;

        delay.setunchecked ("time", way.change);
        repeats (delay, 1, false);
        EXPECT_EQ (currentvalue (delay, 0), "0.5") << way.what << ": the host's change of the time port";
        bool marked = ! way.marked;
        delay.savedstring (&marked);
        EXPECT_EQ (marked, way.marked) << way.what;
    }
}

// A host shows and automates what the ports hold, so each parameter is a port at the plug-in's own default and
// range (and nothing else a host would list a second time), and a port a host changes moves the plug-in while one
// it leaves alone does not undo a state the plug-in loaded.
TEST_F (lv2, every_parameter_is_a_control_port_the_plugin_follows_when_it_changes)
{
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    std::vector<float> mins (lilv_plugin_get_num_ports (plugin)), maxs (mins.size()), defaults (mins.size());
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());
    for (auto* p : processor->getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID().toStdString();
        LilvNode* symbol = lilv_new_string (h.world, id.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr) << id << " is not a port";
        EXPECT_TRUE (lilv_port_is_a (plugin, port, h.control) && lilv_port_is_a (plugin, port, h.input)) << id;
        // The port's number in its units: its range is the parameter's whole range, its default the parameter's.
        const auto i = lilv_port_get_index (plugin, port);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (defaults[i], inunits (id.c_str(), ranged->convertFrom0to1 (ranged->getDefaultValue()))) << id;
        EXPECT_EQ (std::min (mins[i], maxs[i]), std::min (inunits (id.c_str(), range.start), inunits (id.c_str(), range.end))) << id;
        EXPECT_EQ (std::max (mins[i], maxs[i]), std::max (inunits (id.c_str(), range.start), inunits (id.c_str(), range.end))) << id;
    }
    LilvNodes* writable = lilv_world_find_nodes (h.world, lilv_plugin_get_uri (plugin), h.writable, nullptr);
    EXPECT_EQ (lilv_nodes_size (writable), 0u) << "parameters listed as patch properties beside the ports";
    lilv_nodes_free (writable);

    const auto oversampling = [] (lv2host::instance& delay) { return stateline (delay, 3); };
    lv2host::instance delay (h, plugin);
    repeats (delay, 2, false);
    EXPECT_EQ (oversampling (delay), "1");
    delay.restorestring (saved);
    repeats (delay, 2, false);
    EXPECT_EQ (oversampling (delay), "0") << "a port still at its default undid the restored state";
    for (const float value : { 0.0f, 1.0f, 0.0f })
    {
        delay.set ({ { "oversampling", value } });
        repeats (delay, 1, false);
        EXPECT_EQ (oversampling (delay), value > 0.5f ? "1" : "0") << "the host's change of the port did not reach the plug-in";
    }
}

// What a careless host may put in a port: a value that is not a number changes nothing, and one far outside the
// range is limited to it; the sound stays finite either way.
TEST_F (lv2, ports_holding_no_number_or_huge_values_give_a_sound_result)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Ports in units, and ports read the old way after a state saved before they had units.
    for (const bool old : { false, true })
    {
        lv2host::instance delay (h, plugin, session);
        repeats (delay, 1, false);
        if (old)
            delay.restorestring (saved, false);
        repeats (delay, 1, false);
        EXPECT_EQ (currentvalue (delay, 0), "0.25");
        struct careless
        {
            float value;
            const char* time; // the current program's time afterwards, as the state writes it
        };
        for (const auto& [value, time] : { careless { nan, "0.25" }, careless { inf, "1" }, careless { -inf, "0" },
                                           careless { 1e30f, "1" }, careless { -1e30f, "0" }, careless { nan, "0" } })
        {
            // The range check of this host is bypassed the way a careless host would: straight into the port.
            delay.setunchecked ("time", value);
            delay.setunchecked ("feedback", value);
            for (const int impulse : { 1, 0, 0, 0 })
            {
                repeats (delay, 1, impulse == 1);
                for (const auto& channel : delay.out)
                    for (const float sample : channel)
                        ASSERT_TRUE (std::isfinite (sample)) << value;
            }
            EXPECT_EQ (currentvalue (delay, 0), time) << value << (old ? ", old ports" : "");
        }
    }
}

// The designed sounds are presets of the bundle, beside the programs: a host lists each by its name in its
// category's bank, and restoring one moves the parameters to the sound (the way choosing it in the editor does,
// gliding there).
TEST_F (lv2, every_designed_sound_is_a_preset_that_moves_the_parameters)
{
    std::map<std::string, std::string> banks; // each preset's name, and its bank's label
    LilvNode* presetclass = lilv_new_uri (h.world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetclass);
    lilv_node_free (presetclass);
    LilvNode* label = lilv_new_uri (h.world, LILV_NS_RDFS "label");
    LilvNode* bank = lilv_new_uri (h.world, LV2_PRESETS__bank);
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (h.world, preset);
        if (LilvNode* name = lilv_world_get (h.world, preset, label, nullptr))
        {
            std::string banklabel;
            if (LilvNode* b = lilv_world_get (h.world, preset, bank, nullptr))
            {
                if (LilvNode* l = lilv_world_get (h.world, b, label, nullptr))
                {
                    banklabel = lilv_node_as_string (l);
                    lilv_node_free (l);
                }
                lilv_node_free (b);
            }
            banks[lilv_node_as_string (name)] = banklabel;
            lilv_node_free (name);
        }
    }
    lilv_node_free (bank);
    lilv_node_free (label);
    lilv_nodes_free (presets);

    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (TWNDL_SOUNDS_DIR))
    {
        if (entry.path().extension() != ".sound")
            continue;
        ++files;
        std::ifstream in (entry.path());
        std::string line;
        std::getline (in, line);
        const std::string name = line.substr (line.find (':') + 2);
        ASSERT_EQ (banks.count (name), 1u) << name << " is not a preset of the bundle";
        const int category = sounds::categoryof (entry.path().parent_path().filename().string());
        ASSERT_GE (category, 0) << entry.path();
        EXPECT_EQ (banks[name], sounds::categories[category].name) << name;
    }
    EXPECT_GE (files, 40);
    EXPECT_EQ (banks.count ("Program 1"), 1u) << "the programs stay listed";

    // The host's pitch control moves with the preset's ports, and the plug-in lands where they say (the glide it
    // starts runs on its own timer, about half a second, longer on a busy machine).
    lv2host::instance delay (h, plugin);
    repeats (delay, 1, false);
    delay.restorepreset (uri + ":sound-octave-fall");
    EXPECT_EQ (delay.control ("pitch"), -12.0f);
    const auto pitch = [&] { return std::stof (currentvalue (delay, 9)); };
    for (int b = 0; b < 250 && pitch() != -12.0f; ++b)
    {
        repeats (delay, 1, false);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    EXPECT_EQ (pitch(), -12.0f);
}
