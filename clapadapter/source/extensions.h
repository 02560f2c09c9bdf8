/*
 * Gives the adapter the C layouts, string ids and constants it needs to talk to a CLAP host about
 * tail, logging, file descriptors, rendering, port configurations, presets, remote controls,
 * parameter indication and state contexts. Tables named clap_plugin_* are filled in by
 * plugin::extension, which compares the requested id as text and returns the matching one;
 * clap_host_* tables are obtained from the host by the same ids and called with the host pointer.
 * Both sides read these structs as raw memory, so member order, member types, enum values and id
 * strings must stay exactly as they are.
 */
#pragma once

// The CLAP headers at hand are a 1.1.1 subset; these extensions are declared here from the public ABI.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/fixedpoint.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

extern "C" {

// Being static, each source file that includes this gets its own copy of the array, so ids must be
// compared with strcmp and not by address.
static const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail
{
    // Length in samples: plugin::tailsamples multiplies seconds by the sample rate, so 2.5 s at
    // 48000 Hz gives 120000. It caps the result at 2147483647, the value that stands for an
    // endless tail.
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    // Belongs to the audio thread. plugin::process calls it after the block, and only when the
    // tail differs from the last one reported.
    void (*changed) (const clap_host_t* host);
} clap_host_tail_t;

static const char CLAP_EXT_LOG[] = "clap.log";

enum
{
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    // This value and the next are not degrees above fatal; they say which side broke the
    // interface's rules.
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
// A fixed-width type rather than the enum itself, whose size the compiler may choose, keeps the
// call the same on both sides.
typedef int32_t clap_log_severity;

typedef struct clap_host_log
{
    void (*log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

static const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum
{
    // Separate bits, so one registration can ask for several conditions: read and error together
    // are 1 | 4 = 5.
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support
{
    // The adapter's table hands only fd to its event loop and drops flags, so the loop is not told
    // which condition woke it.
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    // Needed before the descriptor is closed: the system may give the same number to another file,
    // which the host would then be watching.
    bool (*unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

static const char CLAP_EXT_RENDER[] = "clap.render";

enum
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render
{
    bool (*has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    // The adapter returns false for a mode other than the two above and leaves the processor as it
    // was; offline maps to setNonRealtime (true).
    bool (*set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

static const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

typedef struct clap_audio_ports_config
{
    clap_id id;
    // The text is stored inside the struct, so it is copied in, cut to CLAP_NAME_SIZE bytes
    // including the terminating zero.
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    // Only the pointer is stored, so the string must still exist after get has returned.
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // Takes the id that get wrote into the config, not the index passed to get; the two need not
    // be equal.
    bool (*select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_host_audio_ports_config
{
    void (*rescan) (const clap_host_t* host);
} clap_host_audio_ports_config_t;

// Preset discovery (a factory of providers that list presets for hosts' browsers) and preset loading.
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

enum
{
    // plugin::loadpreset refuses this kind: it accepts only presets held in the plug-in itself.
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

enum
{
    // Bits that combine: a factory preset marked as a favorite is 1 | 8 = 9.
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// Seconds since the Unix epoch, with 0 for an unknown time.
typedef uint64_t clap_timestamp_t;

// An id is unique only within its plug-in format, so the format's name travels with it.
typedef struct clap_universal_plugin_id
{
    const char* abi;
    const char* id;
} clap_universal_plugin_id_t;

typedef struct clap_preset_discovery_metadata_receiver
{
    void* receiver_data;
    // The callbacks spell out the struct tag because the typedef name does not exist until the
    // closing line of this declaration.
    void (*on_error) (const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                      const char* error_message);
    // Must come before the calls below, which describe the preset begun last. The load_key given
    // here is what the host later passes to from_location; a false return tells the provider to
    // stop.
    bool (*begin_preset) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* name,
                          const char* load_key);
    void (*add_plugin_id) (const struct clap_preset_discovery_metadata_receiver* receiver,
                           const clap_universal_plugin_id_t* plugin_id);
    void (*set_soundpack_id) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    void (*set_flags) (const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (*add_creator) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (*set_description) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* description);
    void (*set_timestamps) (const struct clap_preset_discovery_metadata_receiver* receiver,
                            clap_timestamp_t creation_time, clap_timestamp_t modification_time);
    void (*add_feature) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (*add_extra_info) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* key,
                            const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype
{
    const char* name;
    const char* description;
    const char* file_extension;
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location
{
    uint32_t flags;
    const char* name;
    uint32_t kind;
    // A path for a file location, but null for presets inside the plug-in; plugin::loadpreset
    // tests for that null.
    const char* location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack
{
    uint32_t flags;
    // The key that set_soundpack_id uses to tie a preset to this pack.
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp_t release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
} clap_preset_discovery_provider_descriptor_t;

typedef struct clap_preset_discovery_provider
{
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    // Runs once after create and before get_metadata; the provider declares its file types,
    // locations and soundpacks to the indexer from here.
    bool (*init) (const struct clap_preset_discovery_provider* provider);
    void (*destroy) (const struct clap_preset_discovery_provider* provider);
    // One call may report several presets, each started with begin_preset on the receiver.
    bool (*get_metadata) (const struct clap_preset_discovery_provider* provider, uint32_t location_kind,
                          const char* location, const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (*get_extension) (const struct clap_preset_discovery_provider* provider, const char* extension_id);
} clap_preset_discovery_provider_t;

typedef struct clap_preset_discovery_indexer
{
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype) (const struct clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_filetype_t* filetype);
    bool (*declare_location) (const struct clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_location_t* location);
    bool (*declare_soundpack) (const struct clap_preset_discovery_indexer* indexer,
                               const clap_preset_discovery_soundpack_t* soundpack);
    const void* (*get_extension) (const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
} clap_preset_discovery_indexer_t;

typedef struct clap_preset_discovery_factory
{
    uint32_t (*count) (const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t* (*get_descriptor) (
        const struct clap_preset_discovery_factory* factory, uint32_t index);
    // The provider keeps the indexer for use in init, and the host ends the returned object's life
    // through its destroy.
    const clap_preset_discovery_provider_t* (*create) (const struct clap_preset_discovery_factory* factory,
                                                       const clap_preset_discovery_indexer_t* indexer,
                                                       const char* provider_id);
} clap_preset_discovery_factory_t;

static const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
// plugin::extension answers both ids with the same table, and only when factorypresets() is not
// empty.
static const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

typedef struct clap_plugin_preset_load
{
    // The adapter succeeds only with the plug-in kind, a null location and a load_key that names a
    // built-in preset.
    bool (*from_location) (const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                           const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load
{
    // os_error is 0 when no system call failed, as when plugin::loadpreset finds no preset for the
    // key.
    void (*on_error) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key,
                      int32_t os_error, const char* msg);
    void (*loaded) (const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;

// Remote-control pages: the plug-in's parameters laid out in pages of eight for a hardware controller. The draft id
// is the one hosts of the 1.1 era ask for; its layout is the same.
static const char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
static const char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

enum
{
    // Sets the length of param_ids, so another value would move is_for_preset and break the layout
    // shared with the host.
    CLAP_REMOTE_CONTROLS_COUNT = 8
};

typedef struct clap_remote_controls_page
{
    char section_name[CLAP_NAME_SIZE];
    // Identifies the page in suggest_page, whereas get takes a position in the list.
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    // A position without a parameter holds CLAP_INVALID_ID; stableid turns a hash equal to that
    // value into 0, so no real parameter is mistaken for a gap.
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    bool (*get) (const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

typedef struct clap_host_remote_controls
{
    void (*changed) (const clap_host_t* host);
    void (*suggest_page) (const clap_host_t* host, clap_id page_id);
} clap_host_remote_controls_t;

// Parameter indication: the host tells the plug-in which parameters are mapped to a controller or automated, and
// in what colour to mark them.
typedef struct clap_color
{
    // Alpha comes first in memory: opaque red is { 255, 255, 0, 0 }.
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
} clap_color_t;

static const char CLAP_EXT_PARAM_INDICATION[] = "clap.param-indication/4";
static const char CLAP_EXT_PARAM_INDICATION_COMPAT[] = "clap.param-indication.draft/4";

enum
{
    // Exclusive states, not bits: the host passes exactly one of them at a time.
    CLAP_PARAM_INDICATION_AUTOMATION_NONE = 0,
    CLAP_PARAM_INDICATION_AUTOMATION_PRESENT = 1,
    CLAP_PARAM_INDICATION_AUTOMATION_PLAYING = 2,
    CLAP_PARAM_INDICATION_AUTOMATION_RECORDING = 3,
    CLAP_PARAM_INDICATION_AUTOMATION_OVERRIDING = 4,
};

typedef struct clap_plugin_param_indication
{
    // The adapter passes on the parameter, has_mapping and color, and ignores both texts.
    void (*set_mapping) (const clap_plugin_t* plugin, clap_id param_id, bool has_mapping, const clap_color_t* color,
                         const char* label, const char* description);
    void (*set_automation) (const clap_plugin_t* plugin, clap_id param_id, uint32_t automation_state,
                            const clap_color_t* color);
} clap_plugin_param_indication_t;

// State saved and loaded for a purpose: a preset, a copy of the instance, or the project. Only the final id: the
// draft's numbers for the purposes changed while it was a draft, so under it they cannot be told apart, and a host
// without the final id uses the plain state extension.
static const char CLAP_EXT_STATE_CONTEXT[] = "clap.state-context/2";

enum
{
    // Numbering starts at 1, so a zeroed context_type matches no purpose.
    CLAP_STATE_CONTEXT_FOR_PRESET = 1,
    CLAP_STATE_CONTEXT_FOR_DUPLICATE = 2,
    CLAP_STATE_CONTEXT_FOR_PROJECT = 3,
};

typedef struct clap_plugin_state_context
{
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream, uint32_t context_type);
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream, uint32_t context_type);
} clap_plugin_state_context_t;
}
