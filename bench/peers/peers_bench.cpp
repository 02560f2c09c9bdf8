// CPU cost of TWNDL's LV2 build beside the LV2 delays a Linux musician would otherwise pick, all loaded in this
// one process through the same liblilv host code. A plain program, not Google Benchmark: every plug-in gets the
// same synthesised stereo phrase at 48 kHz in 512-frame blocks on a fresh instance, three times, all of them side
// by side a block at a time as in a host's session, so that a busy machine slows all of them alike, and the median
// of each one's thread CPU time (CLOCK_THREAD_CPUTIME_ID) over its blocks goes into one table.
//
// Usage: peers_bench [seconds of audio, default 60]. LV2_PATH must reach TWNDL.lv2 and /usr/lib/lv2; bench/peers.sh
// installs the peers, builds this and runs it so.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr uint32_t blocksize = 512;
constexpr size_t atomcapacity = 65536;
constexpr int repetitions = 3;
const std::string ours = "https://fernlight.audio/plugins/TWNDL";

using settings = std::vector<std::pair<std::string, float>>;

struct peer
{
    std::string label, uri;
    settings controls; // control port symbol -> value; every other control port stays at its default
    settings patches;  // parameter URI -> value, sent as patch:Set messages before the timing starts
};

// TWNDL runs its default program (a 633 ms echo, feedback 0.5, 40 % wet); the peers are set near it.
const std::vector<peer> peers = {
    { "TWNDL (default program)", ours, {}, {} },
    { "TWNDL (oversampling off)", ours, {}, { { ours + ":oversampling", 0.0f } } },
    // Four sixteenths at 150 BPM: 400 ms on both sides; its ping-pong mix and tape medium stay as they come.
    { "Calf Vintage Delay", "http://calf.sourceforge.net/plugins/VintageDelay",
      { { "bpm", 150 }, { "subdiv", 4 }, { "time_l", 4 }, { "time_r", 4 }, { "feedback", 0.5f }, { "amount", 0.5f } },
      {} },
    // A quarter note at 150 BPM: 400 ms. Its NOTES labels run one step behind the sound: 4, "1/4note", echoes a
    // dotted quarter, 5, "1/4notetriplets", a plain quarter (the click probe below measures it).
    { "Guitarix Digital Delay Stereo", "http://guitarix.sourceforge.net/plugins/gx_digital_delay_st_#_digital_delay_st_",
      { { "BPM", 150 }, { "NOTES", 5 }, { "FEEDBACK", 50 }, { "LEVEL", 50 } }, {} },
    // Left and right summed into its two taps, both at 400 ms. It puts out the echoes only, no dry signal.
    { "Invada Delay (sum L+R in)", "http://invadarecords.com/plugins/lv2/delay/sum",
      { { "delay1", 0.4f }, { "delay2", 0.4f }, { "fb1", 50 }, { "fb2", 50 } }, {} },
};

// One URID table for every plug-in in the process, as a host has. A deque keeps unmapped strings where they are.
class uridtable
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (it->first);
        return it->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris;
};

// The world, the URIDs and the features every instance gets.
struct host
{
    LilvWorld* world = lilv_world_new();
    uridtable urids;
    LV2_URID_Map map { &urids, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<uridtable*> (h)->map (uri); } };
    LV2_URID_Unmap unmap { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<uridtable*> (h)->unmap (id); } };
    const int32_t blocklength = blocksize;
    const float samplerate = rate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featurelist;
    std::vector<const LV2_Feature*> features;

    std::vector<LilvNode*> nodes;
    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri)); }
    LilvNode* const audio = node (LV2_CORE__AudioPort);
    LilvNode* const control = node (LV2_CORE__ControlPort);
    LilvNode* const atom = node (LV2_ATOM__AtomPort);
    LilvNode* const input = node (LV2_CORE__InputPort);
    LilvNode* const optional = node (LV2_CORE__connectionOptional);
    LilvNode* const writable = node (LV2_PATCH__writable);

    host (const host&) = delete;
    host& operator= (const host&) = delete;

    host()
    {
        lilv_world_load_all (world);
        const LV2_URID intType = map.map (map.handle, LV2_ATOM__Int);
        for (const char* key : { LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, key), sizeof (int32_t), intType, &blocklength });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_PARAMETERS__sampleRate), sizeof (float),
                             map.map (map.handle, LV2_ATOM__Float), &samplerate });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        featurelist = { { LV2_URID__map, &map }, { LV2_URID__unmap, &unmap }, { LV2_OPTIONS__options, options.data() },
                        { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (const auto& f : featurelist)
            features.push_back (&f);
        features.push_back (nullptr);
    }

    ~host()
    {
        for (auto* n : nodes)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    LV2_URID id (const std::string& uri) { return urids.map (uri.c_str()); }

    bool provides (const char* uri) const
    {
        return std::any_of (featurelist.begin(), featurelist.end(), [&] (const auto& f) { return std::strcmp (f.URI, uri) == 0; });
    }
};

// One activated instance with every port connected: stereo in and out, control ports at their defaults or the
// peer's settings, and atom ports that get an empty sequence (or the pending messages) every block.
class instance
{
public:
    instance (host& h, const LilvPlugin* plugin, const peer& p) : h (h)
    {
        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> mins (count), maxs (count), defaults (count);
        lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());
        controls.assign (count, 0.0f);
        std::vector<uint32_t> controlports;
        for (uint32_t i = 0; i < count; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool in = lilv_port_is_a (plugin, port, h.input);
            if (lilv_port_is_a (plugin, port, h.audio))
                (in ? audioins : audioouts).push_back (i);
            else if (lilv_port_is_a (plugin, port, h.control))
            {
                controlports.push_back (i);
                if (in)
                    controls[i] = ! std::isnan (defaults[i]) ? defaults[i] : ! std::isnan (mins[i]) ? mins[i] : 0.0f;
            }
            else if (lilv_port_is_a (plugin, port, h.atom))
                (in ? atomins : atomouts).emplace_back (i, std::vector<uint64_t> (atomcapacity / sizeof (uint64_t)));
            else if (! lilv_port_has_property (plugin, port, h.optional))
                throw std::runtime_error (std::string ("port ") + lilv_node_as_string (lilv_port_get_symbol (plugin, port))
                                          + " is of a kind this host does not provide");
        }
        if (audioins.size() != 2 || audioouts.size() != 2)
            throw std::runtime_error ("has " + std::to_string (audioins.size()) + " audio inputs and "
                                      + std::to_string (audioouts.size()) + " outputs, not a stereo pair");

        for (const auto& [symbol, value] : p.controls)
        {
            LilvNode* name = lilv_new_string (h.world, symbol.c_str());
            const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, name);
            lilv_node_free (name);
            if (port == nullptr)
                throw std::runtime_error ("has no port " + symbol);
            const uint32_t i = lilv_port_get_index (plugin, port);
            if (value < mins[i] || value > maxs[i])
                throw std::runtime_error (symbol + " = " + std::to_string (value) + " is out of its range");
            controls[i] = value;
        }
        for (const auto& [property, value] : p.patches)
        {
            LilvNode* node = lilv_new_uri (h.world, property.c_str());
            LilvNodes* writable = lilv_plugin_get_value (plugin, h.writable);
            const bool known = writable != nullptr && lilv_nodes_contains (writable, node);
            lilv_nodes_free (writable);
            lilv_node_free (node);
            if (! known)
                throw std::runtime_error ("lists no writable parameter " + property);
            if (atomins.empty())
                throw std::runtime_error ("has no atom input for patch messages");
            pending.emplace_back (h.id (property), value);
        }

        handle = lilv_plugin_instantiate (plugin, rate, h.features.data());
        if (handle == nullptr)
            throw std::runtime_error ("refused to instantiate");
        for (const uint32_t i : controlports)
            lilv_instance_connect_port (handle, i, &controls[i]);
        for (auto* ports : { &atomins, &atomouts })
            for (auto& [i, buffer] : *ports)
                lilv_instance_connect_port (handle, i, buffer.data());
        for (size_t c = 0; c < 2; ++c)
            lilv_instance_connect_port (handle, audioouts[c], out[c].data());
        lilv_instance_activate (handle);
    }

    ~instance()
    {
        lilv_instance_deactivate (handle);
        lilv_instance_free (handle);
    }

    instance (const instance&) = delete;
    instance& operator= (const instance&) = delete;

    // One block from the two input channels into out. The first block also carries the pending patch:Set messages.
    void process (const float* left, const float* right)
    {
        for (auto& [i, buffer] : atomins)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
            sequence->atom = { sizeof (LV2_Atom_Sequence_Body), sequencetype };
            sequence->body = { 0, 0 };
        }
        for (auto& [i, buffer] : atomouts)
            *reinterpret_cast<LV2_Atom*> (buffer.data()) = { (uint32_t) (atomcapacity - sizeof (LV2_Atom)), chunktype };
        if (! pending.empty())
            forgepending();
        lilv_instance_connect_port (handle, audioins[0], const_cast<float*> (left));
        lilv_instance_connect_port (handle, audioins[1], const_cast<float*> (right));
        lilv_instance_run (handle, blocksize);
    }

    // The plug-in's saved state as the one string property it stores (JUCE's wrapper stores a single string).
    std::string savedstring()
    {
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (handle, LV2_STATE__interface));
        if (state == nullptr)
            throw std::runtime_error ("has no state interface");
        struct sink
        {
            LV2_URID stringtype;
            std::string value;
        } saved { h.id (LV2_ATOM__String), {} };
        const auto store = [] (LV2_State_Handle s, uint32_t, const void* value, size_t size, uint32_t type, uint32_t) {
            auto& into = *static_cast<sink*> (s);
            if (type == into.stringtype)
                into.value.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        };
        if (state->save (lilv_instance_get_handle (handle), store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                         h.features.data())
            != LV2_STATE_SUCCESS)
            throw std::runtime_error ("failed to save its state");
        return saved.value;
    }

    std::array<std::array<float, blocksize>, 2> out {};

private:
    void forgepending()
    {
        const LV2_URID set = h.id (LV2_PATCH__Set), property = h.id (LV2_PATCH__property), value = h.id (LV2_PATCH__value);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &h.map);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomins.front().second.data()), atomcapacity);
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [key, number] : pending)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, set);
            lv2_atom_forge_key (&forge, property);
            lv2_atom_forge_urid (&forge, key);
            lv2_atom_forge_key (&forge, value);
            lv2_atom_forge_float (&forge, number);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pending.clear();
    }

    host& h;
    LilvInstance* handle = nullptr;
    const LV2_URID sequencetype = h.id (LV2_ATOM__Sequence), chunktype = h.id (LV2_ATOM__Chunk);
    std::vector<float> controls;
    std::vector<uint32_t> audioins, audioouts;
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> atomins, atomouts;
    std::vector<std::pair<LV2_URID, float>> pending;
};

// JUCE's MemoryBlock text: "<byte count>.<digits>", six-bit digits from its own alphabet, least significant bit first.
std::string juce64decode (const std::string& text)
{
    static const std::string digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == 0 || dot == std::string::npos)
        throw std::runtime_error ("saved a state that is not a JUCE memory block");
    std::string bytes (std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto digit = digits.find (text[i]);
        for (size_t b = 0; digit != std::string::npos && b < 6; ++b, ++bit)
            if ((digit >> b & 1) != 0 && bit / 8 < bytes.size())
                bytes[bit / 8] = (char) (bytes[bit / 8] | 1 << bit % 8);
    }
    return bytes;
}

// TWNDL's oversampling switch as its state has it: text lines, the fourth of which is "1" or "0". The JUCE wrapper
// applies a patch:Set without echoing it on the output port, so the saved state is where a host can see it landed.
bool savedoversampling (instance& plugin)
{
    std::istringstream lines (juce64decode (plugin.savedstring()));
    std::string line;
    for (int i = 0; i < 4; ++i)
        std::getline (lines, line);
    if (line != "0" && line != "1")
        throw std::runtime_error ("saved a state without the oversampling line");
    return line == "1";
}

// A fresh instance that has taken one block of silence (and with it any patch:Set), checked that the messages
// took effect where this host can tell.
std::unique_ptr<instance> open (host& h, const LilvPlugin* plugin, const peer& p)
{
    auto result = std::make_unique<instance> (h, plugin, p);
    static const std::array<float, blocksize> silence {};
    result->process (silence.data(), silence.data());
    if (p.uri == ours)
    {
        bool wanted = true;
        for (const auto& [property, value] : p.patches)
            if (property == ours + ":oversampling")
                wanted = value > 0.5f;
        if (savedoversampling (*result) != wanted)
            throw std::runtime_error (std::string ("kept oversampling ") + (wanted ? "off" : "on") + " against the patch:Set");
    }
    return result;
}

// Where the loudest echo of a click lands, in ms: a check that the settings give comparable delays and that the
// plug-in makes finite sound at all. Negative when the output holds a NaN or infinity, zero when it has no echo.
double echoms (host& h, const LilvPlugin* plugin, const peer& p)
{
    auto delay = open (h, plugin, p);
    const size_t blocks = 2 * rate / blocksize;
    std::array<float, blocksize> click {}, silence {};
    click[0] = 1.0f;
    double loudest = 1e-4;
    size_t at = 0;
    for (size_t b = 0; b < blocks; ++b)
    {
        delay->process (b == 0 ? click.data() : silence.data(), b == 0 ? click.data() : silence.data());
        for (const auto& channel : delay->out)
            for (size_t k = 0; k < blocksize; ++k)
            {
                if (! std::isfinite (channel[k]))
                    return -1.0;
                const size_t frame = b * blocksize + k;
                if (frame > (size_t) rate / 50 && std::abs (channel[k]) > loudest)
                    loudest = std::abs (channel[k]), at = frame;
            }
    }
    return 1000.0 * (double) at / rate;
}

// The same phrase for every plug-in: plucked notes on eighths at 120 BPM, slightly detuned between the channels,
// a noise burst every other beat, and one silent second in eight so that tails die away as between phrases.
std::array<std::vector<float>, 2> phrase (size_t frames)
{
    std::array<std::vector<float>, 2> audio { std::vector<float> (frames), std::vector<float> (frames) };
    const double pentatonic[] = { 0, 3, 5, 7, 10, 12, 15, 17 };
    uint32_t seed = 20240611;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (double) (seed >> 8) / 16777216.0;
    };
    const size_t step = rate / 4;
    for (size_t start = 0; start < frames; start += step)
    {
        const double f = 110.0 * std::pow (2.0, pentatonic[(size_t) (random() * 8)] / 12.0);
        if (start / rate % 8 == 7)
            continue;
        const bool burst = start / step % 4 == 2;
        for (size_t k = 0; k < step && start + k < frames; ++k)
        {
            const double t = (double) k / rate;
            for (size_t c = 0; c < 2; ++c)
            {
                const double w = 2.0 * M_PI * f * (c == 0 ? 1.0 : 1.003) * t;
                const double tone = std::exp (-6.0 * t) * (std::sin (w) + 0.3 * std::sin (2.0 * w));
                const double noise = burst ? std::exp (-40.0 * t) * (2.0 * random() - 1.0) : 0.0;
                audio[c][start + k] = (float) (0.3 * tone + 0.2 * noise);
            }
        }
    }
    return audio;
}

double threadseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

// CPU seconds this thread spends running fresh, settled instances of the plug-ins through the whole phrase, all at
// once as a host runs a session: a block through each in turn, the order turning by one every block so that none
// always finds the caches as the same neighbour left them, each block timed alone. Whatever the machine does
// meanwhile falls on all of them alike.
std::vector<double> cpuseconds (host& h, const std::vector<std::pair<const LilvPlugin*, const peer*>>& plugins,
                                const std::array<std::vector<float>, 2>& audio)
{
    std::vector<std::unique_ptr<instance>> delays;
    for (const auto& [plugin, p] : plugins)
        delays.push_back (open (h, plugin, *p));
    std::vector<double> spent (delays.size(), 0.0);
    const size_t frames = audio[0].size();
    size_t turn = 0;
    for (size_t f = 0; f + blocksize <= frames; f += blocksize, ++turn)
        for (size_t j = 0; j < delays.size(); ++j)
        {
            const size_t i = (j + turn) % delays.size();
            const double start = threadseconds();
            delays[i]->process (audio[0].data() + f, audio[1].data() + f);
            spent[i] += threadseconds() - start;
        }
    return spent;
}

std::string describe (const peer& p)
{
    std::string text;
    char number[32];
    for (const auto& [name, value] : p.controls)
        text += " " + name + "=" + (std::snprintf (number, sizeof number, "%g", value), number);
    for (const auto& [property, value] : p.patches)
        text += " patch:Set " + property + "=" + (std::snprintf (number, sizeof number, "%g", value), number);
    return text.empty() ? " defaults" : text;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 60.0;
    if (! (seconds > 0.0))
    {
        std::fprintf (stderr, "usage: %s [seconds of audio]\n", argv[0]);
        return 2;
    }
    const size_t frames = (size_t) (seconds * rate) / blocksize * blocksize;
    const double audioseconds = (double) frames / rate;
    const auto audio = phrase (frames);
    host h;

    struct row
    {
        const peer& p;
        const LilvPlugin* plugin = nullptr;
        std::string failure;
        double echo = 0.0;
        std::vector<double> cpu;
    };
    std::vector<row> rows;
    for (const auto& p : peers)
    {
        row& r = rows.emplace_back (row { p, nullptr, {}, 0.0, {} });
        std::printf ("%-30s <%s>\n%30s%s\n", p.label.c_str(), p.uri.c_str(), "", describe (p).c_str());
        LilvNode* uri = lilv_new_uri (h.world, p.uri.c_str());
        r.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (h.world), uri);
        lilv_node_free (uri);
        if (r.plugin == nullptr)
        {
            r.failure = "not found on LV2_PATH";
            continue;
        }
        LilvNodes* required = lilv_plugin_get_required_features (r.plugin);
        LILV_FOREACH (nodes, i, required)
            if (const char* feature = lilv_node_as_uri (lilv_nodes_get (required, i)); ! h.provides (feature))
                r.failure += std::string (r.failure.empty() ? "needs " : ", ") + feature;
        lilv_nodes_free (required);
        try
        {
            if (r.failure.empty() && (r.echo = echoms (h, r.plugin, p)) < 0.0)
                r.failure = "output is not finite";
        }
        catch (const std::exception& e)
        {
            r.failure = e.what();
        }
    }

    std::printf ("\n%.0f s of stereo audio at %d Hz in %u-frame blocks, %d runs each, median thread CPU time\n",
                 audioseconds, rate, blocksize, repetitions);
    std::fflush (stdout);
    std::vector<row*> running;
    std::vector<std::pair<const LilvPlugin*, const peer*>> plugins;
    for (auto& r : rows)
        if (r.failure.empty())
        {
            running.push_back (&r);
            plugins.emplace_back (r.plugin, &r.p);
        }
    for (int run = 0; run < repetitions; ++run)
    {
        const auto spent = cpuseconds (h, plugins, audio);
        for (size_t i = 0; i < running.size(); ++i)
        {
            running[i]->cpu.push_back (spent[i] * 1000.0 / audioseconds);
            std::fprintf (stderr, "run %d  %-30s %8.3f ms/s\n", run + 1, running[i]->p.label.c_str(),
                          running[i]->cpu.back());
        }
    }

    const auto median = [] (std::vector<double> v) {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double oursoff = rows[1].failure.empty() ? median (rows[1].cpu) : 0.0;
    const double oursdefault = rows[0].failure.empty() ? median (rows[0].cpu) : 0.0;
    std::printf ("\n%-30s %12s %12s %12s %12s %11s\n", "plug-in", "CPU ms / s", "x real time", "x ours off",
                 "x ours def.", "echo ms");
    for (const auto& r : rows)
    {
        if (! r.failure.empty())
        {
            std::printf ("%-30s skipped: %s\n", r.p.label.c_str(), r.failure.c_str());
            continue;
        }
        const double cpu = median (r.cpu);
        const auto ratio = [cpu] (double base) { return base > 0.0 ? cpu / base : NAN; };
        std::printf ("%-30s %12.3f %12.0f %12.2f %12.2f %11.0f\n", r.p.label.c_str(), cpu, 1000.0 / cpu, ratio (oursoff),
                     ratio (oursdefault), r.echo);
    }
    std::printf ("\nCPU ms / s: CPU milliseconds per second of audio. x real time: audio seconds per CPU second.\n"
                 "x ours: this plug-in's CPU time over TWNDL's (below 1 is cheaper). echo ms: loudest echo of a click.\n");
    return rows[0].failure.empty() && rows[1].failure.empty() ? 0 : 1;
}
