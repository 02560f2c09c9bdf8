#pragma once

#include "../../clapadapter/source/extensions.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A small CLAP host: loads a module, makes instances, and drives them offline, checking on the way what a careful
// host checks. Used by the command-line host and by the tests.
namespace claphost
{
// A preset as the module's preset-discovery providers list it, and where to load it from.
struct preset
{
    std::string name;
    std::string key;      // empty: the location alone names the preset
    uint32_t kind = 0;    // CLAP_PRESET_DISCOVERY_LOCATION_FILE or _PLUGIN
    std::string location; // empty for presets inside the plug-in
    std::vector<std::string> features;
};

// A loaded .clap module and its plug-in factory.
class module
{
public:
    // Loads the module and calls its entry's init; `error` says why when it cannot.
    static std::unique_ptr<module> load (const std::string& path, std::string& error);
    ~module();

    const clap_plugin_factory_t* factory() const { return plugins; }
    std::vector<const clap_plugin_descriptor_t*> descriptors() const;

    // The presets the module's providers list for the plug-in `pluginid` (none when it offers no preset discovery).
    std::vector<preset> presets (const std::string& pluginid) const;

private:
    module() = default;
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* plugins = nullptr;
};

// The id an adapter of this project gives a parameter: the 32-bit FNV-1a hash of the processor's own id.
clap_id hashedid (const std::string& text);

// Events a test or the command line hands to one block: a parameter's new value, or with `modulation` the
// host's modulation amount for it (in the parameter's units; 0 ends it).
struct paramchange
{
    uint32_t time;
    clap_id id;
    double value;
    bool modulation = false;
};

// A transport playing from the start in 4/4 at `bpm`, at `frame` of a render at `rate`.
clap_event_transport_t playing (double bpm, double rate, int64_t frame);

// The parts of a host's event loop it offers a plug-in, besides CLAP's own request for a main-thread callback.
struct offers
{
    bool fds = true;
    bool timers = true;
};

// One plug-in instance with the host side of its extensions. The thread that makes it is the main thread.
class instance
{
public:
    instance (const module& m, const std::string& id, std::string& error, offers loop = {});
    ~instance();

    bool ok() const { return plugin != nullptr; }
    const clap_plugin_t* raw() const { return plugin; }

    template <typename T>
    const T* extension (const char* id) const
    {
        return static_cast<const T*> (plugin->get_extension (plugin, id));
    }

    bool activate (double rate, uint32_t maxframes);
    void deactivate();

    // One block in place on `channels`, with parameter changes and an optional transport.
    clap_process_status process (float* const* channels, uint32_t channelcount, uint32_t frames,
                                 const std::vector<paramchange>& changes = {},
                                 const clap_event_transport_t* transport = nullptr);

    std::vector<clap_param_info_t> parameters() const;
    bool value (clap_id id, double& v) const;
    std::string text (clap_id id, double v, uint32_t size = 256) const;
    bool fromtext (clap_id id, const std::string& text, double& v) const;
    void flush (const std::vector<paramchange>& changes);

    // Main thread: loads a preset of the module's list through the plug-in's preset-load extension.
    bool loadpreset (const preset& p) const;

    // State through streams that move at most `chunk` bytes a call; with a `context` (a preset, a copy, the
    // project) through the extension that says what the state is for.
    bool save (std::vector<uint8_t>& out, size_t chunk = 1 << 20, uint32_t context = 0) const;
    bool load (const std::vector<uint8_t>& in, size_t chunk = 1 << 20, uint32_t context = 0) const;

    // Runs the host's side of the plug-in's event loop for a while, as Linux hosts do: it sleeps in poll on the
    // descriptors the plug-in asked it to watch and calls `on_fd` for those that are readable, calls each timer
    // when its period has passed, and makes the main-thread callbacks the plug-in asked for.
    void pump (int milliseconds);

    // Runs that loop until the plug-in's parameter values have stood still for `quiet` milliseconds, as a plug-in may
    // glide to a preset over several of its timer's ticks; false when they still move after `longest`.
    bool settle (int quiet, int longest);

    // Time the host's main thread has spent inside the plug-in's loop callbacks during `pump`, and the longest one.
    // Counted without the time the thread stood ready to run while the machine's cores were busy with other
    // threads (the kernel's scheduler statistics tell it), which says nothing about the plug-in: what is left is
    // the time it ran and the time it waited.
    double secondsinside = 0.0;
    double longestcallback = 0.0;
    std::vector<double> callbackseconds;

    // What the plug-in told the host.
    std::vector<int> watchedfds;
    std::vector<std::pair<clap_id, uint32_t>> timers;
    // When each timer is next due (by id), in the host's steady clock.
    std::vector<std::pair<clap_id, std::chrono::steady_clock::time_point>> timerdue;
    std::vector<std::pair<uint32_t, uint32_t>> resizerequests;
    std::vector<clap_event_param_value_t> outputvalues;
    // How many more output events the host takes before it refuses every one (its queue full); -1: no limit. The
    // events it refused, counted.
    int acceptedoutput = -1;
    int refusedoutput = 0;
    std::vector<clap_event_param_gesture_t> outputgestures;
    std::atomic<int> flushrequests { 0 };
    // The plug-in's requests to read its values (or more) again, and how many came from another thread than the
    // main one.
    std::vector<uint32_t> rescans;
    std::atomic<int> rescansoffmain { 0 };
    std::atomic<int> dirtymarks { 0 };
    // The plug-in's word that its remote-control pages changed.
    std::atomic<int> remotechanges { 0 };
    std::atomic<int> callbacks { 0 };
    // Callbacks asked for and not yet made.
    std::atomic<int> callbackswaiting { 0 };
    // Calls of the tail extension's `changed`, and those of them made on another thread than the audio thread.
    std::atomic<int> tailchanges { 0 };
    std::atomic<int> misplacedtailchanges { 0 };
    std::vector<std::string> logged;

    // The thread the host calls audio thread (the main thread until set).
    std::thread::id audiothread;

    // How long the host takes to answer a request for a parameter flush (a slow host's).
    std::chrono::microseconds flushdelay { 0 };

private:
    static const void* hostextension (const clap_host_t* host, const char* id);
    static instance& of (const clap_host_t* host) { return *static_cast<instance*> (host->host_data); }

    clap_host_t host {};
    offers loop;
    const clap_plugin_t* plugin = nullptr;
    std::thread::id mainthread = std::this_thread::get_id();
    bool active = false;
};
} // namespace claphost
