#pragma once

#include "descriptor.h"
#include "eventloop.h"
#include "outgoing.h"
#include "transport.h"

#include <clapadapter/extendedprocessor.h>

#include <clap/ext/gui.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace clapadapter
{
// One plug-in instance as a CLAP host sees it: a JUCE processor behind the CLAP plug-in interface and the
// extensions this adapter offers (audio ports and their configurations, parameters and their modulation, state and
// its purposes, latency, tail, remote-control pages, parameter indication).
class plugin : private juce::AudioProcessorListener, private juce::ComponentListener, private juce::AsyncUpdater
{
public:
    explicit plugin (const clap_host_t* host);
    ~plugin() override;

    const clap_plugin_t* clap() const noexcept { return &object; }
    static plugin& of (const clap_plugin_t* p) { return *static_cast<plugin*> (p->plugin_data); }

private:
    // Threads, as CLAP names them: "main" is the host's main thread, "audio" the thread running `process` (or
    // `flush` while active), "any" either. Each function below says which.

    // Lifecycle and processing (plugin.cpp).
    bool init();                                                          // main
    bool activate (double rate, uint32_t minframes, uint32_t maxframes); // main
    void deactivate();                                                    // main
    void reset();                                                         // audio
    clap_process_status process (const clap_process_t* p);                // audio
    const void* extension (const char* id);                               // any
    void onmainthread();                                                  // main
    void ontimer (clap_id id);                                            // main
    // What a host's changes leave for the main thread: the listeners told, the host's state marked dirty. Main.
    void catchup();
    // The processor's tail in samples; INT32_MAX and above mean endless. Any.
    uint32_t tailsamples() const;

    // Parameters (params.cpp). The host asks about them on the main thread; the lookups are pure (any).
    uint32_t paramcount() const;
    bool paraminfo (uint32_t index, clap_param_info_t* info) const;
    bool paramvalue (clap_id id, double* value) const;
    bool valuetotext (clap_id id, double value, char* display, uint32_t size) const;
    bool texttovalue (clap_id id, const char* display, double* value) const;
    // Main while inactive, audio while active and not processing.
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);
    int indexof (clap_id id) const;
    // A parameter's plain (host-facing) value and its normalised value; the same for an unranged parameter.
    double plain (size_t index, float normalized) const;
    float normalized (size_t index, double plain) const;
    // The thread of the `process` or `flush` that brings the event.
    void applyevent (const clap_event_header_t* event);
    // Sends the changes waiting for the host; false when it refused some, which wait for the next call.
    bool sendchanges (const clap_output_events_t* out);
    // Main thread: JUCE's listeners hear of the values the host set during blocks.
    void announcehostvalues();
    // Sets a value for the host, or announces one it set, without reporting the change back to it.
    template <typename F>
    void ashost (int index, F&& change);

    // Audio ports and their configurations (ports.cpp). Main.
    uint32_t portcount (bool input) const;
    bool portinfo (uint32_t index, bool input, clap_audio_port_info_t* info) const;
    uint32_t configcount() const;
    bool configinfo (uint32_t index, clap_audio_ports_config_t* config) const;
    bool selectconfig (clap_id id);

    // The editor in the host's window (gui.cpp). Main.
    bool guisupported (const char* api, bool floating) const;
    bool guicreate (const char* api, bool floating);
    void guidestroy();
    bool guisize (uint32_t* width, uint32_t* height) const;
    bool guiparent (const clap_window_t* window);
    bool guishow();
    bool guihide();
    void componentMovedOrResized (juce::Component&, bool moved, bool resized) override;

    // A built-in preset, by the location and key the preset-discovery factory gave the host. Main.
    bool loadpreset (uint32_t kind, const char* location, const char* key);

    // State (state.cpp), main. A context the extension does not name is taken as a project. A state longer than
    // `largeststate` bytes is refused.
    static constexpr size_t largeststate = 1 << 20;
    bool save (const clap_ostream_t* stream);
    bool savefor (const clap_ostream_t* stream, uint32_t context);
    bool write (const clap_ostream_t* stream, const juce::MemoryBlock& block) const;
    bool load (const clap_istream_t* stream);
    bool loadfor (const clap_istream_t* stream, uint32_t context);

    // Remote-control pages and the host's indications on parameters (controls.cpp). Main.
    void makepages();
    uint32_t pagecount() const { return (uint32_t) pages.size(); }
    bool page (uint32_t index, clap_remote_controls_page_t* page) const;
    void setmapping (clap_id id, bool mapped, const clap_color_t* colour);
    void setautomation (clap_id id, uint32_t state, const clap_color_t* colour);

    // Changes the processor makes itself, which the host must hear of: on whatever thread made them (any).
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void outgoing (int index, outgoingchanges::kind kind, double value);
    // Main thread, outside every listener call: tells the host of changes waiting for it.
    void handleAsyncUpdate() override;
    // Main thread: tells the host its project changed, where the processor made an edit since the last time.
    void markdirty();

    bool ismainthread() const; // any
    template <typename T>
    const T* hostextension (const char* id) const
    {
        return host->get_extension != nullptr ? static_cast<const T*> (host->get_extension (host, id)) : nullptr;
    }

    const clap_host_t* host;
    clap_plugin_t object {};
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<juce::HostedAudioProcessorParameter*> parameters;
    std::vector<const juce::RangedAudioParameter*> ranges;
    std::vector<clap_id> ids;
    transporthead transport;
    juce::MidiBuffer nomidi;
    bool active = false;
    double samplerate = 44100.0;

    const clap_host_params_t* hostparams = nullptr;
    const clap_host_state_t* hoststate = nullptr;
    const clap_host_thread_check_t* threadcheck = nullptr;
    const clap_host_tail_t* hosttail = nullptr;
    // The tail the host last heard of (at activation, or through `changed`).
    uint32_t reportedtail = 0;

    // The processor's own interface beyond JUCE's, where it has one.
    clapadapter::extendedprocessor* extended = nullptr;

    // Parameter changes the processor made, for the host: sent with the next block or flush.
    std::unique_ptr<outgoingchanges> pending;
    // The processor made changes the host's project should count as edits.
    std::atomic<bool> dirty { false };
    // Values the host set during blocks that JUCE's listeners (the editor's among them) have not heard of yet.
    std::unique_ptr<std::atomic<bool>[]> unannounced;
    std::atomic<bool> announcing { false };
    // While the host's own state loads, the changes it sets off are the host's, not edits to report.
    std::atomic<bool> loadingstate { false };

    // The thread running a block, if one runs; and the parameter the adapter is applying for the host, with the
    // thread doing it, so that change is not echoed back (changes it sets off in other parameters are the
    // plug-in's own and do go back). Members rather than thread-local values: the first touch of a module's
    // thread-local storage on a new thread allocates, and that would be the audio thread's first block.
    std::atomic<std::thread::id> blockthread {};
    std::atomic<int> applyingindex { -1 };
    std::atomic<std::thread::id> applyingthread {};

    // The processor changed values itself (its editor) outside a block: a few times a second while that goes on,
    // and once after it stops, the host is asked to read every value again. The events alone do not move a host's
    // own controls in every host: one holds a gesture's values back until its end, and then shows them only in
    // part.
    struct valuesrescan : juce::Timer
    {
        explicit valuesrescan (plugin& p) : owner (p) {}
        void timerCallback() override;
        plugin& owner;
    };
    std::atomic<bool> valuesmoved { false };
    valuesrescan rescan { *this };

    // A flush whose changes the host refused asks for another a little later, while they still wait.
    struct refusedchanges : juce::Timer
    {
        explicit refusedchanges (plugin& p) : owner (p) {}
        void timerCallback() override;
        plugin& owner;
    };
    static constexpr int refusedretry = 50;
    refusedchanges refused { *this };

    // The processor's remote-control pages with the host's ids, made once at init.
    std::vector<clap_remote_controls_page_t> pages;

    std::unique_ptr<eventloop> loop;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace clapadapter
