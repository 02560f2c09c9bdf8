/*
 * Loads a CLAP module, creates plug-ins from it and plays the host's side, so a caller can drive
 * audio, parameters, state and the event loop step by step. The callbacks given to the plug-in
 * find their instance through the host pointer and record what they are told in its counters and
 * lists. pump turns watched descriptors, timers and requested callbacks into calls on the plug-in,
 * and settle repeats it until the parameter values hold still. A module must outlive its
 * instances, and activate comes before process.
 */
#include "claphost.h"

#include <clap/ext/gui.h>

#include <cmath>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace claphost
{
// 32-bit FNV-1a over the bytes of the text, wrapping on overflow. The cast to uint8_t keeps bytes
// from 0x80 up from being sign-extended into the upper bits. A hash equal to CLAP_INVALID_ID
// becomes 0, since that value cannot name a parameter.
clap_id hashedid (const std::string& text)
{
    uint32_t h = 2166136261u;
    for (auto c : text)
    {
        h ^= (uint8_t) c;
        h *= 16777619u;
    }
    return h == CLAP_INVALID_ID ? 0 : h;
}

// Every failure fills error and returns null; the half-built module is then destroyed, which
// undoes just the steps that had succeeded.
std::unique_ptr<module> module::load (const std::string& path, std::string& error)
{
    std::unique_ptr<module> m (new module());
    // RTLD_NOW makes unresolved symbols fail here instead of at some later call, and RTLD_LOCAL
    // keeps the module's symbols from serving other libraries.
    m->handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m->handle == nullptr)
    {
        error = dlerror();
        return nullptr;
    }
    m->entry = static_cast<const clap_plugin_entry_t*> (dlsym (m->handle, "clap_entry"));
    if (m->entry == nullptr)
    {
        error = path + " has no clap_entry";
        return nullptr;
    }
    if (! m->entry->init (path.c_str()))
    {
        // deinit may only follow a successful init, so clearing entry makes the destructor go
        // straight to dlclose.
        m->entry = nullptr;
        error = "the module's init failed";
        return nullptr;
    }
    m->plugins = static_cast<const clap_plugin_factory_t*> (m->entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (m->plugins == nullptr)
    {
        error = "the module has no plug-in factory";
        return nullptr;
    }
    return m;
}

// deinit is code inside the library, so it has to run before dlclose.
module::~module()
{
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

// The descriptors belong to the loaded library; the pointers must not be used once the module is
// destroyed.
std::vector<const clap_plugin_descriptor_t*> module::descriptors() const
{
    std::vector<const clap_plugin_descriptor_t*> d;
    for (uint32_t i = 0; i < plugins->get_plugin_count (plugins); ++i)
        d.push_back (plugins->get_plugin_descriptor (plugins, i));
    return d;
}

namespace
{
// A parameter's event for every note, port, channel and key.
template <typename E>
E event (const paramchange& c, uint16_t type)
{
    // Zero-filling leaves the cookie null, so the plug-in has to find the parameter by its id.
    E e {};
    e.header = { sizeof (e), c.time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    e.param_id = c.id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    return e;
}

// The events of one call, in time order.
struct inputlist
{
    std::vector<clap_event_param_value_t> values;
    std::vector<clap_event_param_mod_t> modulations;
    const clap_event_transport_t* transport = nullptr;
    std::vector<const clap_event_header_t*> order;

    inputlist (const std::vector<paramchange>& changes, const clap_event_transport_t* t) : transport (t)
    {
        for (const auto& c : changes)
        {
            if (c.modulation)
                modulations.emplace_back (event<clap_event_param_mod_t> (c, CLAP_EVENT_PARAM_MOD)).amount = c.value;
            else
                values.emplace_back (event<clap_event_param_value_t> (c, CLAP_EVENT_PARAM_VALUE)).value = c.value;
        }
        // Pointers are taken only once both vectors are complete, because a growing vector would
        // move the events they point to.
        for (const auto& v : values)
            order.push_back (&v.header);
        for (const auto& m : modulations)
            order.push_back (&m.header);
        // Stable, so events at the same time keep the order they were added in: values first, then
        // modulations, each in the caller's order.
        std::stable_sort (order.begin(), order.end(), [] (auto* a, auto* b) { return a->time < b->time; });
        // The context is this object's address, so the list must not be copied or moved while the
        // plug-in uses it.
        events.ctx = this;
        events.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<inputlist*> (l->ctx)->order.size(); };
        events.get = [] (const clap_input_events_t* l, uint32_t i) { return static_cast<inputlist*> (l->ctx)->order[i]; };
    }

    clap_input_events_t events {};
};

// Collects what the plug-in sends during one call into its instance. Parameter values and gesture
// ends and beginnings are kept; other events are accepted and dropped.
struct outputlist
{
    explicit outputlist (instance& into) : owner (into)
    {
        events.ctx = this;
        events.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e) {
            // A negative acceptedoutput means no limit. With 2, the first two events pass and
            // count it down to 0, and the third is refused.
            auto& self = *static_cast<outputlist*> (l->ctx);
            // A host whose queue is full refuses the event.
            if (self.owner.acceptedoutput >= 0 && self.owner.acceptedoutput-- == 0)
            {
                // The test has just taken the count to -1, which would mean no limit at the next
                // event, so it goes back to 0.
                self.owner.acceptedoutput = 0;
                ++self.owner.refusedoutput;
                return false;
            }
            // Copied, since the event belongs to the plug-in and need not outlast this call.
            if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
                self.owner.outputvalues.push_back (*reinterpret_cast<const clap_event_param_value_t*> (e));
            if (e->space_id == CLAP_CORE_EVENT_SPACE_ID
                && (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END))
                self.owner.outputgestures.push_back (*reinterpret_cast<const clap_event_param_gesture_t*> (e));
            return true;
        };
    }

    instance& owner;
    clap_output_events_t events {};
};
} // namespace

// On failure error is set and plugin stays null, which the caller has to check before using the
// instance.
instance::instance (const module& m, const std::string& id, std::string& error, offers offered) : loop (offered)
{
    // Filled in before create_plugin, because the plug-in keeps the pointer to host and calls
    // through it. The instance therefore has to stay at one address for the plug-in's lifetime.
    host.clap_version = CLAP_VERSION_INIT;
    host.host_data = this;
    host.name = "twndl-claphost";
    host.vendor = "fernlight";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = hostextension;
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) {
        // callbacks counts every request, while callbackswaiting holds those that pump has yet to
        // serve.
        ++of (h).callbacks;
        ++of (h).callbackswaiting;
    };
    // Until audiothread is set to another thread, the main thread passes both thread checks.
    audiothread = mainthread;

    plugin = m.factory()->create_plugin (m.factory(), &host, id.c_str());
    if (plugin == nullptr)
    {
        error = "the module makes no plug-in '" + id + "'";
        return;
    }
    if (! plugin->init (plugin))
    {
        // A plug-in whose init failed must still be destroyed; the null pointer then keeps the
        // destructor from doing it twice.
        plugin->destroy (plugin);
        plugin = nullptr;
        error = "the plug-in's init failed";
    }
}

instance::~instance()
{
    if (plugin == nullptr)
        return;
    // CLAP allows destroy only on a deactivated plug-in.
    if (active)
        deactivate();
    plugin->destroy (plugin);
}

// Answers the plug-in's query for a host extension with a table of callbacks, or null for one this
// host lacks. The tables are static and shared by all instances, so their functions capture
// nothing and reach their state through the host pointer they are passed.
const void* instance::hostextension (const clap_host_t* asking, const char* id)
{
    const auto& offered = of (asking).loop;
    static const clap_host_thread_check_t threads {
        [] (const clap_host_t* h) { return std::this_thread::get_id() == of (h).mainthread; },
        [] (const clap_host_t* h) { return std::this_thread::get_id() == of (h).audiothread; },
    };
    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags flags) {
            // Rescans belong on the main thread. One from elsewhere is only counted, so the
            // rescans list is not touched from a second thread here.
            auto& i = of (h);
            if (std::this_thread::get_id() != i.mainthread)
                ++i.rescansoffmain;
            else
                i.rescans.push_back (flags);
        },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h) {
            // The request is recorded but not acted on: the caller decides when to call flush. A
            // flushdelay above zero holds the plug-in's calling thread for that long, as a slow
            // host would.
            ++of (h).flushrequests;
            if (of (h).flushdelay.count() > 0)
                std::this_thread::sleep_for (of (h).flushdelay);
        },
    };
    static const clap_host_state_t state { [] (const clap_host_t* h) { ++of (h).dirtymarks; } };
    static const clap_host_log_t log { [] (const clap_host_t* h, clap_log_severity, const char* msg) {
        of (h).logged.emplace_back (msg != nullptr ? msg : "");
    } };
    static const clap_host_latency_t latency { [] (const clap_host_t*) {} };
    static const clap_host_posix_fd_support_t fds {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t) {
            // A descriptor can be registered once only; a second attempt is refused, as is
            // removing one that is not in the list.
            auto& w = of (h).watchedfds;
            if (std::find (w.begin(), w.end(), fd) != w.end())
                return false;
            w.push_back (fd);
            return true;
        },
        [] (const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
        [] (const clap_host_t* h, int fd) {
            auto& w = of (h).watchedfds;
            const auto it = std::find (w.begin(), w.end(), fd);
            if (it == w.end())
                return false;
            w.erase (it);
            return true;
        },
    };
    static const clap_host_timer_support_t timersupport {
        [] (const clap_host_t* h, uint32_t period, clap_id* newid) {
            // New ids are one above the last entry's, and removal keeps the order, so the list
            // stays ascending and a new id differs from all live ones: after 1, 2, 3 with 2
            // removed comes 4.
            auto& t = of (h).timers;
            *newid = t.empty() ? 1 : t.back().first + 1;
            t.emplace_back (*newid, period);
            return true;
        },
        [] (const clap_host_t* h, clap_id timer) {
            auto& t = of (h).timers;
            const auto it = std::find_if (t.begin(), t.end(), [timer] (auto& e) { return e.first == timer; });
            if (it == t.end())
                return false;
            t.erase (it);
            return true;
        },
    };
    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* h, uint32_t w, uint32_t hh) {
            // The wish is recorded and granted, but nothing is resized here.
            of (h).resizerequests.emplace_back (w, hh);
            return true;
        },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*, bool) {},
    };
    static const clap_host_remote_controls_t remotecontrols {
        [] (const clap_host_t* h) { ++of (h).remotechanges; },
        [] (const clap_host_t*, clap_id) {},
    };
    static const clap_host_tail_t tail { [] (const clap_host_t* h) {
        auto& self = of (h);
        ++self.tailchanges;
        // A tail change belongs on the audio thread, so calls from other threads are counted
        // separately as well.
        if (std::this_thread::get_id() != self.audiothread)
            ++self.misplacedtailchanges;
    } };

    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threads;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_LOG) == 0)
        return &log;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_TAIL) == 0)
        return &tail;
    if (std::strcmp (id, CLAP_EXT_REMOTE_CONTROLS) == 0 || std::strcmp (id, CLAP_EXT_REMOTE_CONTROLS_COMPAT) == 0)
        return &remotecontrols;
    // Descriptor and timer support depend on what the instance was created to offer; null tells
    // the plug-in to do without.
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return offered.fds ? &fds : nullptr;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return offered.timers ? &timersupport : nullptr;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    return nullptr;
}

namespace
{
// Seconds the calling thread has spent ready to run but waiting for a core, from the kernel's scheduler statistics
// (0 where the kernel keeps none).
double runqueueseconds()
{
    char path[64];
    // The path needs the kernel's thread id, which is not what std::this_thread::get_id gives.
    std::snprintf (path, sizeof path, "/proc/self/task/%ld/schedstat", (long) syscall (SYS_gettid));
    FILE* f = std::fopen (path, "r");
    if (f == nullptr)
        return 0.0;
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf (f, "%llu %llu", &running, &waiting);
    std::fclose (f);
    // The second field is the waiting time in nanoseconds: 2500000 gives 0.0025 seconds.
    return read == 2 ? (double) waiting * 1e-9 : 0.0;
}
} // namespace

// Runs the plug-in's event loop on the calling thread for about the given time. Each round works
// out the next deadline, polls the descriptors, then serves ready descriptors, due timers and
// requested callbacks in that order. Calls run inline, so a slow one delays the rest and can carry
// the pump past its end.
void instance::pump (int milliseconds)
{
    using clock = std::chrono::steady_clock;
    const auto* fdsupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto* timersupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    // Times a call without the share the thread spent waiting for a core, so a busy machine does
    // not count against the plug-in: 5 ms on the clock with 3 ms queued counts as 2 ms. The
    // difference of two separate clocks can dip below zero, hence the clamp.
    const auto inside = [this] (auto&& call) {
        const double queuedbefore = runqueueseconds();
        const auto start = clock::now();
        call();
        const double wall = std::chrono::duration<double> (clock::now() - start).count();
        const double spent = std::max (0.0, wall - (runqueueseconds() - queuedbefore));
        secondsinside += spent;
        longestcallback = std::max (longestcallback, spent);
        callbackseconds.push_back (spent);
    };
    // When a timer is next due; a timer registered since the last look is due a period from now.
    const auto duefor = [this] (clap_id id, uint32_t period) -> clock::time_point& {
        auto due = std::find_if (timerdue.begin(), timerdue.end(), [id] (auto& d) { return d.first == id; });
        if (due == timerdue.end())
            due = timerdue.insert (timerdue.end(), { id, clock::now() + std::chrono::milliseconds (period) });
        return due->second;
    };
    const auto end = clock::now() + std::chrono::milliseconds (milliseconds);
    while (clock::now() < end)
    {
        // The next thing due: the end of the pump, a timer, or a callback asked for already.
        auto wake = end;
        for (const auto& [id, period] : timers)
            wake = std::min (wake, duefor (id, period));
        // Work is already waiting, so poll must not sleep.
        if (callbackswaiting.load() > 0)
            wake = clock::now();
        const int wait = (int) std::max<long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (wake - clock::now()).count());

        std::vector<pollfd> watch;
        for (int fd : watchedfds)
            watch.push_back ({ fd, POLLIN, 0 });
        // A callback requested from another thread does not wake poll, so the wait is capped at 5
        // ms to notice it soon.
        poll (watch.data(), watch.size(), std::min (wait, 5));
        // Walks the round's own list, so on_fd may register or remove descriptors without
        // disturbing the loop.
        for (const auto& w : watch)
            if ((w.revents & POLLIN) != 0 && fdsupport != nullptr)
                inside ([&] { fdsupport->on_fd (plugin, w.fd, CLAP_POSIX_FD_READ); });
        // Iterates over a copy, because on_timer may register or remove timers.
        for (const auto& [id, period] : std::vector<std::pair<clap_id, uint32_t>> (timers))
        {
            auto& due = duefor (id, period);
            if (timersupport == nullptr || clock::now() < due)
                continue;
            // Set before the call and counted from now, so a late timer fires once and does not
            // catch up: with a period of 16 ms, one due at 100 and seen at 130 is next due at 146.
            due = clock::now() + std::chrono::milliseconds (period);
            inside ([&, id = id] { timersupport->on_timer (plugin, id); });
        }
        // Taking the whole count at once merges several requests into one call; a request made
        // during that call counts afresh and is served in the next round.
        if (callbackswaiting.exchange (0) > 0)
            inside ([&] { plugin->on_main_thread (plugin); });
    }
}

// Pumps until no parameter value has changed for quiet milliseconds, or gives up and returns false
// after about longest.
bool instance::settle (int quiet, int longest)
{
    // A value the plug-in fails to deliver stays in the list, so positions keep matching between
    // snapshots while the parameter list is unchanged.
    const auto values = [this] {
        std::vector<double> all;
        for (const auto& p : parameters())
            value (p.id, all.emplace_back());
        return all;
    };
    constexpr int slice = 20;
    auto before = values();
    int still = 0;
    for (int waited = 0; waited < longest; waited += slice)
    {
        pump (slice);
        auto now = values();
        // Any change starts the count again: a quiet of 100 takes five unchanged slices in a row.
        still = now == before ? still + slice : 0;
        if (still >= quiet)
            return true;
        before = std::move (now);
    }
    return false;
}

bool instance::activate (double rate, uint32_t maxframes)
{
    active = plugin->activate (plugin, rate, 1, maxframes);
    // active records the activation alone, so the destructor deactivates the plug-in even when
    // start_processing has refused.
    return active && plugin->start_processing (plugin);
}

void instance::deactivate()
{
    // The reverse of activate: processing has to stop before the plug-in may be deactivated.
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    active = false;
}

// Builds the transport of a host playing in 4/4 from frame 0 at a constant tempo. At 120 bpm and
// 48000 Hz, frame 120000 is 2.5 seconds and 5 beats in, so the bar starts at beat 4 and has number
// 1, counting from 0.
clap_event_transport_t playing (double bpm, double rate, int64_t frame)
{
    clap_event_transport_t t {};
    t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
              | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    const double seconds = (double) frame / rate, beats = seconds * bpm / 60.0;
    // CLAP stores positions as fixed-point integers, so beats and seconds are scaled by their
    // factors and rounded.
    t.song_pos_beats = (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
    t.song_pos_seconds = (clap_sectime) std::llround (seconds * (double) CLAP_SECTIME_FACTOR);
    t.tempo = bpm;
    const double bar = 4.0 * std::floor (beats / 4.0);
    t.bar_start = (clap_beattime) std::llround (bar * (double) CLAP_BEATTIME_FACTOR);
    t.bar_number = (int32_t) (bar / 4.0);
    t.tsig_num = t.tsig_denom = 4;
    return t;
}

// Processes one block in place: input and output share the same channel pointers, so the result
// overwrites the caller's samples. What the plug-in sends back is added to the instance's output
// lists.
clap_process_status instance::process (float* const* channels, uint32_t channelcount, uint32_t frames,
                                       const std::vector<paramchange>& changes, const clap_event_transport_t* transport)
{
    clap_audio_buffer_t in {};
    in.data32 = const_cast<float**> (channels);
    in.channel_count = channelcount;
    clap_audio_buffer_t out = in;

    // p holds pointers to both lists, so they have to live until the plug-in's process returns.
    inputlist inputs (changes, transport);
    outputlist outputs (*this);
    clap_process_t p {};
    // -1 tells the plug-in that no steady sample clock is available.
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = &inputs.events;
    p.out_events = &outputs.events;
    return plugin->process (plugin, &p);
}

// Without the params extension the result is empty. A parameter whose get_info fails is left out,
// so positions here can differ from the plug-in's own indices.
std::vector<clap_param_info_t> instance::parameters() const
{
    std::vector<clap_param_info_t> all;
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        if (params->get_info (plugin, i, &info))
            all.push_back (info);
    }
    return all;
}

bool instance::value (clap_id id, double& v) const
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    return params != nullptr && params->get_value (plugin, id, &v);
}

std::string instance::text (clap_id id, double v, uint32_t size) const
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    // One byte at least, so the buffer exists even for size 0, while the plug-in is told the size
    // asked for. The filler is not zero, so a terminator can only come from the plug-in.
    std::vector<char> display (std::max<uint32_t> (size, 1), '\x7f');
    if (params == nullptr || ! params->value_to_text (plugin, id, v, display.data(), size))
        return {};
    return std::string (display.data());
}

bool instance::fromtext (clap_id id, const std::string& text, double& v) const
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    return params != nullptr && params->text_to_value (plugin, id, text.c_str(), &v);
}

// Delivers parameter changes without audio. Events sent in reply land in the same output lists as
// those from process.
void instance::flush (const std::vector<paramchange>& changes)
{
    inputlist inputs (changes, nullptr);
    outputlist outputs (*this);
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (plugin, &inputs.events, &outputs.events);
}

// Stores the plug-in's state in out, replacing its contents. A context of 0 uses the plain state
// extension; any other value goes to the state-context extension, with false when the plug-in
// lacks it.
bool instance::save (std::vector<uint8_t>& out, size_t chunk, uint32_t context) const
{
    struct sink
    {
        std::vector<uint8_t>* data;
        size_t chunk;
    } s { &out, chunk };
    clap_ostream_t stream { &s, [] (const clap_ostream_t* st, const void* buffer, uint64_t size) -> int64_t {
                               auto& self = *static_cast<sink*> (st->ctx);
                               // Taking at most chunk bytes makes the plug-in continue after short
                               // writes: with a chunk of 4, ten bytes go in as 4, 4 and 2.
                               const size_t n = std::min ((size_t) size, self.chunk);
                               const auto* b = static_cast<const uint8_t*> (buffer);
                               self.data->insert (self.data->end(), b, b + n);
                               return (int64_t) n;
                           } };
    out.clear();
    if (context != 0)
    {
        const auto* purposed = extension<clap_plugin_state_context_t> (CLAP_EXT_STATE_CONTEXT);
        return purposed != nullptr && purposed->save (plugin, &stream, context);
    }
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    return state != nullptr && state->save (plugin, &stream);
}

// The counterpart of save, choosing the extension by context in the same way.
bool instance::load (const std::vector<uint8_t>& in, size_t chunk, uint32_t context) const
{
    struct source
    {
        const std::vector<uint8_t>* data;
        size_t position, chunk;
    } s { &in, 0, chunk };
    clap_istream_t stream { &s, [] (const clap_istream_t* st, void* buffer, uint64_t size) -> int64_t {
                               auto& self = *static_cast<source*> (st->ctx);
                               // Reads are cut to the chunk and to what is left: ten bytes with a
                               // chunk of 4 arrive as 4, 4 and 2, and then 0, which signals the
                               // end of the stream.
                               const size_t n = std::min ({ (size_t) size, self.chunk, self.data->size() - self.position });
                               std::memcpy (buffer, self.data->data() + self.position, n);
                               self.position += n;
                               return (int64_t) n;
                           } };
    if (context != 0)
    {
        const auto* purposed = extension<clap_plugin_state_context_t> (CLAP_EXT_STATE_CONTEXT);
        return purposed != nullptr && purposed->load (plugin, &stream, context);
    }
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &stream);
}
} // namespace claphost
