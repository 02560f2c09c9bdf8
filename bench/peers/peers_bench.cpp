// CPU cost of TWNDL's LV2 build beside the LV2 delays a Linux musician would otherwise pick, all loaded in this
// one process through the same liblilv host code. A plain program, not Google Benchmark: every plug-in gets the
// same synthesised stereo phrase at 48 kHz in 512-frame blocks on a fresh instance, three times, all of them side
// by side a block at a time as in a host's session, so that a busy machine slows all of them alike, and the median
// of each one's thread CPU time (CLOCK_THREAD_CPUTIME_ID) over its blocks goes into one table.
//
// Usage: peers_bench [seconds of audio, default 60]. LV2_PATH must reach TWNDL.lv2 and /usr/lib/lv2; bench/peers.sh
// installs the peers, builds this and runs it so.

#include "../../tools/lv2host/lv2host.h"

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
constexpr int repetitions = 3;
const std::string ours = "https://fernlight.audio/plugins/TWNDL";

using lv2host::settings;

struct peer
{
    std::string label, uri;
    settings controls; // control port symbol -> value; every other control port stays at its default
};

// TWNDL runs its default program (a 633 ms echo, feedback 0.5, 40 % wet); the peers are set near it.
const std::vector<peer> peers = {
    { "TWNDL (default program)", ours, {} },
    { "TWNDL (oversampling off)", ours, { { "oversampling", 0.0f } } },
    // Four sixteenths at 150 BPM: 400 ms on both sides; its ping-pong mix and tape medium stay as they come.
    { "Calf Vintage Delay", "http://calf.sourceforge.net/plugins/VintageDelay",
      { { "bpm", 150 }, { "subdiv", 4 }, { "time_l", 4 }, { "time_r", 4 }, { "feedback", 0.5f }, { "amount", 0.5f } } },
    // A quarter note at 150 BPM: 400 ms. Its NOTES labels run one step behind the sound: 4, "1/4note", echoes a
    // dotted quarter, 5, "1/4notetriplets", a plain quarter (the click probe below measures it).
    { "Guitarix Digital Delay Stereo", "http://guitarix.sourceforge.net/plugins/gx_digital_delay_st_#_digital_delay_st_",
      { { "BPM", 150 }, { "NOTES", 5 }, { "FEEDBACK", 50 }, { "LEVEL", 50 } } },
    // Left and right summed into its two taps, both at 400 ms. It puts out the echoes only, no dry signal.
    { "Invada Delay (sum L+R in)", "http://invadarecords.com/plugins/lv2/delay/sum",
      { { "delay1", 0.4f }, { "delay2", 0.4f }, { "fb1", 50 }, { "fb2", 50 } } },
};

using lv2host::host;
using lv2host::instance;

// TWNDL's oversampling switch as its state has it: text lines, the fourth of which is "1" or "0": where a host can
// see that a port's value landed.
bool savedoversampling (instance& plugin)
{
    std::istringstream lines (lv2host::juce64decode (plugin.savedstring()));
    std::string line;
    for (int i = 0; i < 4; ++i)
        std::getline (lines, line);
    if (line != "0" && line != "1")
        throw std::runtime_error ("saved a state without the oversampling line");
    return line == "1";
}

// A fresh instance that has taken one block of silence, checked that its settings took effect where this host can
// tell.
std::unique_ptr<instance> open (host& h, const LilvPlugin* plugin, const peer& p)
{
    auto result = std::make_unique<instance> (h, plugin, p.controls);
    static const std::array<float, blocksize> silence {};
    result->process (silence.data(), silence.data());
    if (p.uri == ours)
    {
        bool wanted = true;
        for (const auto& [symbol, value] : p.controls)
            if (symbol == "oversampling")
                wanted = value > 0.5f;
        if (savedoversampling (*result) != wanted)
            throw std::runtime_error (std::string ("kept oversampling ") + (wanted ? "off" : "on") + " against its port");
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
    host h (rate, blocksize);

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
        r.plugin = h.plugin (p.uri);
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
