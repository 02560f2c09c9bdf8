#include "plugin.h"

#include "factorypresets.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace clapadapter
{
namespace
{

// Stable parameter ids: a hash of the processor's own parameter id, the same in every version that keeps it.
clap_id stableid (const juce::String& text)
{
    uint32_t h = 2166136261u;
    for (auto c : text.toStdString())
    {
        h ^= (uint8_t) c;
        h *= 16777619u;
    }
    return h == CLAP_INVALID_ID ? 0 : h;
}
} // namespace

plugin::plugin (const clap_host_t* h) : host (h)
{
    object.desc = &descriptor();
    object.plugin_data = this;
    object.init = [] (const clap_plugin_t* p) { return of (p).init(); };
    object.destroy = [] (const clap_plugin_t* p) { delete &of (p); };
    object.activate = [] (const clap_plugin_t* p, double rate, uint32_t lo, uint32_t hi) { return of (p).activate (rate, lo, hi); };
    object.deactivate = [] (const clap_plugin_t* p) { of (p).deactivate(); };
    object.start_processing = [] (const clap_plugin_t*) { return true; };
    object.stop_processing = [] (const clap_plugin_t*) {};
    object.reset = [] (const clap_plugin_t* p) { of (p).reset(); };
    object.process = [] (const clap_plugin_t* p, const clap_process_t* pr) { return of (p).process (pr); };
    object.get_extension = [] (const clap_plugin_t* p, const char* id) { return of (p).extension (id); };
    object.on_main_thread = [] (const clap_plugin_t* p) { of (p).onmainthread(); };
}

plugin::~plugin()
{
    cancelPendingUpdate();
    guidestroy();
    loop.reset();
    if (processor != nullptr)
    {
        processor->removeListener (this);
        if (active)
            processor->releaseResources();
    }
}

bool plugin::ismainthread() const
{
    return threadcheck == nullptr || threadcheck->is_main_thread (host);
}

bool plugin::init()
{
    threadcheck = hostextension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
    hostparams = hostextension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hoststate = hostextension<clap_host_state_t> (CLAP_EXT_STATE);
    hosttail = hostextension<clap_host_tail_t> (CLAP_EXT_TAIL);
    jassert (ismainthread());

    processor.reset (createPluginFilter());
    if (processor == nullptr)
        return false;
    extended = dynamic_cast<clapadapter::extendedprocessor*> (processor.get());
    for (auto* p : processor->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        if (hosted == nullptr)
            return false;
        parameters.push_back (hosted);
        ranges.push_back (dynamic_cast<const juce::RangedAudioParameter*> (p));
        ids.push_back (stableid (hosted->getParameterID()));
    }
    pending = std::make_unique<outgoingchanges> (parameters.size());
    unannounced = std::make_unique<std::atomic<bool>[]> (parameters.size());
    processor->setPlayHead (&transport);
    processor->addListener (this);
    loop = std::make_unique<eventloop> (host);
    makepages();
    return true;
}

bool plugin::activate (double rate, uint32_t, uint32_t maxframes)
{
    jassert (ismainthread());
    // A rate the engine cannot run at (zero, negative, not a number, absurdly high) is refused here rather than
    // met with a crash or with silence later.
    if (! std::isfinite (rate) || rate <= 0.0 || (extended != nullptr && ! extended->supportsrate (rate)))
        return false;
    samplerate = rate;
    processor->setRateAndBufferSizeDetails (rate, (int) maxframes);
    processor->prepareToPlay (rate, (int) maxframes);
    reportedtail = tailsamples();
    active = true;
    return true;
}

void plugin::deactivate()
{
    jassert (ismainthread());
    processor->releaseResources();
    active = false;
}

void plugin::reset()
{
    processor->reset();
}

clap_process_status plugin::process (const clap_process_t* p)
{
    jassert (threadcheck == nullptr || threadcheck->is_audio_thread (host));
    blockthread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    transport.set (p->transport);

    const int frames = (int) p->frames_count;
    const int channels = p->audio_outputs_count > 0 ? (int) p->audio_outputs[0].channel_count : 0;
    float* const* out = channels > 0 ? p->audio_outputs[0].data32 : nullptr;
    if (out != nullptr)
    {
        const int inputs = p->audio_inputs_count > 0 ? (int) p->audio_inputs[0].channel_count : 0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* in = ch < inputs ? p->audio_inputs[0].data32[ch] : nullptr;
            if (in == nullptr)
                std::memset (out[ch], 0, sizeof (float) * (size_t) frames);
            else if (in != out[ch])
                std::memcpy (out[ch], in, sizeof (float) * (size_t) frames);
        }
    }

    // The block is cut at every event, so each change takes effect at its own sample.
    int done = 0;
    const auto runto = [&] (int end) {
        if (out != nullptr && end > done)
        {
            juce::AudioBuffer<float> part (out, channels, done, end - done);
            processor->processBlock (part, nomidi);
        }
        done = std::max (done, end);
    };
    const uint32_t count = p->in_events != nullptr ? p->in_events->size (p->in_events) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* event = p->in_events->get (p->in_events, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        runto (std::min ((int) event->time, frames));
        if (event->type == CLAP_EVENT_TRANSPORT)
            transport.set (reinterpret_cast<const clap_event_transport_t*> (event));
        else
            applyevent (event);
    }
    runto (frames);

    sendchanges (p->out_events);
    transport.set (nullptr);
    blockthread.store ({}, std::memory_order_relaxed);

    // The tail follows the time, feedback, hold and the host's tempo. The host hears of a change on the audio
    // thread, where the extension says it must.
    if (const auto t = tailsamples(); t != reportedtail)
    {
        reportedtail = t;
        if (hosttail != nullptr)
            hosttail->changed (host);
    }
    if (dirty.load (std::memory_order_relaxed) || announcing.load (std::memory_order_relaxed))
        host->request_callback (host);
    return CLAP_PROCESS_CONTINUE;
}

void plugin::applyevent (const clap_event_header_t* event)
{
    if (event->type == CLAP_EVENT_PARAM_MOD)
    {
        // A modulation moves what the processor hears, not the value: nothing for the listeners or the host.
        const auto* e = reinterpret_cast<const clap_event_param_mod_t*> (event);
        const int index = indexof (e->param_id);
        if (index >= 0 && std::isfinite (e->amount) && extended != nullptr && extended->modulatable (index))
            extended->sethostmodulation (index, e->amount);
        return;
    }
    if (event->type != CLAP_EVENT_PARAM_VALUE)
        return;
    const auto* e = reinterpret_cast<const clap_event_param_value_t*> (event);
    const int index = indexof (e->param_id);
    // A value that is not a number changes nothing.
    if (index < 0 || ! std::isfinite (e->value))
        return;
    const float n = normalized ((size_t) index, e->value);
    if (extended != nullptr)
    {
        // Taken by the processor without JUCE's listener calls, whose locks a main thread may hold while it calls
        // into the host; the listeners hear of it on the main thread.
        extended->sethostvalue (index, n);
        unannounced[(size_t) index].store (true, std::memory_order_relaxed);
        announcing.store (true, std::memory_order_release);
        return;
    }
    ashost (index, [&] { parameters[(size_t) index]->setValueNotifyingHost (n); });
}

template <typename F>
void plugin::ashost (int index, F&& change)
{
    applyingthread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    applyingindex.store (index, std::memory_order_relaxed);
    change();
    applyingindex.store (-1, std::memory_order_relaxed);
}

void plugin::announcehostvalues()
{
    jassert (ismainthread());
    if (! announcing.exchange (false, std::memory_order_acquire))
        return;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (unannounced[i].exchange (false, std::memory_order_relaxed))
            ashost ((int) i, [&] { parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue()); });
}

const void* plugin::extension (const char* id)
{
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return of (p).paramcount(); },
        [] (const clap_plugin_t* p, uint32_t i, clap_param_info_t* info) { return of (p).paraminfo (i, info); },
        [] (const clap_plugin_t* p, clap_id id, double* v) { return of (p).paramvalue (id, v); },
        [] (const clap_plugin_t* p, clap_id id, double v, char* d, uint32_t s) { return of (p).valuetotext (id, v, d, s); },
        [] (const clap_plugin_t* p, clap_id id, const char* d, double* v) { return of (p).texttovalue (id, d, v); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { of (p).flush (in, out); },
    };
    static const clap_plugin_audio_ports_t ports {
        [] (const clap_plugin_t* p, bool input) { return of (p).portcount (input); },
        [] (const clap_plugin_t* p, uint32_t i, bool input, clap_audio_port_info_t* info) { return of (p).portinfo (i, input, info); },
    };
    static const clap_plugin_audio_ports_config_t configs {
        [] (const clap_plugin_t* p) { return of (p).configcount(); },
        [] (const clap_plugin_t* p, uint32_t i, clap_audio_ports_config_t* c) { return of (p).configinfo (i, c); },
        [] (const clap_plugin_t* p, clap_id id) { return of (p).selectconfig (id); },
    };
    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* s) { return of (p).save (s); },
        [] (const clap_plugin_t* p, const clap_istream_t* s) { return of (p).load (s); },
    };
    static const clap_plugin_state_context_t statecontext {
        [] (const clap_plugin_t* p, const clap_ostream_t* s, uint32_t c) { return of (p).savefor (s, c); },
        [] (const clap_plugin_t* p, const clap_istream_t* s, uint32_t c) { return of (p).loadfor (s, c); },
    };
    static const clap_plugin_remote_controls_t remotecontrols {
        [] (const clap_plugin_t* p) { return of (p).pagecount(); },
        [] (const clap_plugin_t* p, uint32_t i, clap_remote_controls_page_t* page) { return of (p).page (i, page); },
    };
    static const clap_plugin_param_indication_t indication {
        [] (const clap_plugin_t* p, clap_id id, bool mapped, const clap_color_t* c, const char*, const char*) {
            of (p).setmapping (id, mapped, c);
        },
        [] (const clap_plugin_t* p, clap_id id, uint32_t state, const clap_color_t* c) { of (p).setautomation (id, state, c); },
    };
    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* p) { return (uint32_t) std::max (0, of (p).processor->getLatencySamples()); },
    };
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* p, const char* api, bool floating) { return of (p).guisupported (api, floating); },
        [] (const clap_plugin_t*, const char** api, bool* floating) {
            *api = CLAP_WINDOW_API_X11;
            *floating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool floating) { return of (p).guicreate (api, floating); },
        [] (const clap_plugin_t* p) { of (p).guidestroy(); },
        // JUCE follows the display's scale itself and sizes the window in its pixels; the host's factor is not
        // applied, so the call is answered as ignored, as the interface asks.
        [] (const clap_plugin_t*, double) { return false; },
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return of (p).guisize (w, h); },
        [] (const clap_plugin_t*) { return false; },
        // The editor sizes itself (by its interface scale); the host may not stretch it.
        [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
            if (hints == nullptr)
                return false;
            *hints = {};
            return true;
        },
        // Whatever size the host proposes, the closest the editor can take is its own.
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return of (p).guisize (w, h); },
        [] (const clap_plugin_t* p, uint32_t w, uint32_t h) {
            uint32_t cw = 0, ch = 0;
            return of (p).guisize (&cw, &ch) && cw == w && ch == h;
        },
        [] (const clap_plugin_t* p, const clap_window_t* w) { return of (p).guiparent (w); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return of (p).guishow(); },
        [] (const clap_plugin_t* p) { return of (p).guihide(); },
    };
    // Offline (a host's bounce) the processor may take its time and must give the same result every run.
    static const clap_plugin_render_t render {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t* p, clap_plugin_render_mode mode) {
            if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
                return false;
            of (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
            return true;
        },
    };
    static const clap_plugin_posix_fd_support_t fdsupport {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) { of (p).loop->onfd (fd); },
    };
    static const clap_plugin_timer_support_t timersupport {
        [] (const clap_plugin_t* p, clap_id id) { of (p).ontimer (id); },
    };
    static const clap_plugin_tail_t tail {
        [] (const clap_plugin_t* p) { return of (p).tailsamples(); },
    };

    static const clap_plugin_preset_load_t presetload {
        [] (const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
            return of (p).loadpreset (kind, location, key);
        },
    };

    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if ((std::strcmp (id, CLAP_EXT_PRESET_LOAD) == 0 || std::strcmp (id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        && ! factorypresets().empty())
        return &presetload;
    if (std::strcmp (id, CLAP_EXT_STATE_CONTEXT) == 0)
        return &statecontext;
    if ((std::strcmp (id, CLAP_EXT_REMOTE_CONTROLS) == 0 || std::strcmp (id, CLAP_EXT_REMOTE_CONTROLS_COMPAT) == 0)
        && ! pages.empty())
        return &remotecontrols;
    if ((std::strcmp (id, CLAP_EXT_PARAM_INDICATION) == 0 || std::strcmp (id, CLAP_EXT_PARAM_INDICATION_COMPAT) == 0)
        && extended != nullptr)
        return &indication;
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &ports;
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS_CONFIG) == 0)
        return &configs;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_TAIL) == 0)
        return &tail;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp (id, CLAP_EXT_RENDER) == 0)
        return &render;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &fdsupport;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timersupport;
    return nullptr;
}

bool plugin::loadpreset (uint32_t kind, const char* location, const char* key)
{
    const auto* hostpresets = hostextension<clap_host_preset_load_t> (CLAP_EXT_PRESET_LOAD) != nullptr
                                  ? hostextension<clap_host_preset_load_t> (CLAP_EXT_PRESET_LOAD)
                                  : hostextension<clap_host_preset_load_t> (CLAP_EXT_PRESET_LOAD_COMPAT);
    const bool loaded = kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && location == nullptr && key != nullptr
                        && loadfactorypreset (*processor, key);
    if (hostpresets != nullptr)
    {
        if (loaded && hostpresets->loaded != nullptr)
            hostpresets->loaded (host, kind, location, key);
        else if (! loaded && hostpresets->on_error != nullptr)
            hostpresets->on_error (host, kind, location, key, 0, "no built-in preset has this load key");
    }
    return loaded;
}

uint32_t plugin::tailsamples() const
{
    constexpr double endless = (double) std::numeric_limits<int32_t>::max();
    const double samples = std::round (processor->getTailLengthSeconds() * samplerate);
    return samples >= 0.0 ? (uint32_t) std::min (samples, endless) : 0u;
}

void plugin::markdirty()
{
    if (dirty.exchange (false) && hoststate != nullptr)
        hoststate->mark_dirty (host);
}

void plugin::onmainthread()
{
    catchup();
    if (loop != nullptr)
        loop->onmainthread();
}

void plugin::catchup()
{
    announcehostvalues();
    markdirty();
}

// Some hosts never answer request_callback (qtractor 0.9.31 leaves it empty): the work it asks for is done on the
// host's timer too, which such hosts do run. Both are cheap when nothing waits.
void plugin::ontimer (clap_id id)
{
    catchup();
    loop->ontimer (id);
}

void plugin::handleAsyncUpdate()
{
    markdirty();
    if (pending->waiting() && hostparams != nullptr)
        hostparams->request_flush (host);
    if (valuesmoved.load() && hostparams != nullptr && ! rescan.isTimerRunning())
        rescan.startTimer (100);
}

void plugin::valuesrescan::timerCallback()
{
    if (owner.valuesmoved.exchange (false))
        owner.hostparams->rescan (owner.host, CLAP_PARAM_RESCAN_VALUES);
    else
        stopTimer();
}

void plugin::refusedchanges::timerCallback()
{
    stopTimer();
    if (owner.pending->waiting() && owner.hostparams != nullptr)
        owner.hostparams->request_flush (owner.host);
}

void plugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (index == applyingindex.load (std::memory_order_relaxed)
        && std::this_thread::get_id() == applyingthread.load (std::memory_order_relaxed))
        return;
    // The value the parameter holds, which the host reads back: an integer parameter rounds what it was given.
    if (index >= 0 && index < (int) parameters.size())
        outgoing (index, outgoingchanges::valuechange, plain ((size_t) index, parameters[(size_t) index]->getValue()));
}

void plugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    outgoing (index, outgoingchanges::gesturebegin, 0.0);
}

void plugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    outgoing (index, outgoingchanges::gestureend, 0.0);
}

void plugin::outgoing (int index, outgoingchanges::kind kind, double value)
{
    if (index < 0 || index >= (int) parameters.size())
        return;
    // The state the host is loading (on the main thread) is no edit of the user's; a block that runs meanwhile on
    // the audio thread still reports its own.
    const bool inblock = std::this_thread::get_id() == blockthread.load (std::memory_order_relaxed);
    if (loadingstate && ! inblock)
        return;
    const auto i = (size_t) index;
    if (kind == outgoingchanges::valuechange)
        pending->value (i, value);
    else if (kind == outgoingchanges::gesturebegin)
        pending->begingesture (i);
    else
        pending->endgesture (i);

    // Made during a block (an automated switch that sets others), it goes out with the block.
    if (inblock)
    {
        dirty = true;
        return;
    }
    // This runs inside JUCE's listener calls, under their locks: the host is called later, from the message loop,
    // so that nothing it does while it answers can hold up a thread that needs those locks.
    if (ismainthread())
        dirty = true;
    if (kind == outgoingchanges::valuechange)
        valuesmoved = true;
    triggerAsyncUpdate();
}
} // namespace clapadapter
