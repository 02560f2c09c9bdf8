// The host's side of preset discovery and preset loading: what a host's preset browser lists, and choosing one.
#include "claphost.h"

#include <cstring>

namespace claphost
{
namespace
{
// What an indexer hears from one provider: the locations it declares, then the presets of each.
struct indexing
{
    // Set once for the whole search, while the two lists below are cleared for each provider.
    std::string pluginid;
    std::vector<std::pair<uint32_t, std::string>> locations;
    // This and `location` are copied into each preset as it is announced, because the announcement
    // itself brings only a name and a load key.
    uint32_t kind = 0; // the location being read
    std::string location;
    std::vector<std::pair<preset, bool>> found; // each preset, and whether it names the plug-in

    // The callbacks are plain C function pointers and cannot capture anything, so each finds its
    // way back to this state through the data pointer in the struct it is handed.
    static indexing& of (const clap_preset_discovery_indexer_t* i) { return *static_cast<indexing*> (i->indexer_data); }
    static indexing& of (const clap_preset_discovery_metadata_receiver_t* r)
    {
        return *static_cast<indexing*> (r->receiver_data);
    }
};
} // namespace

// Asks each provider in turn for its locations, then for the presets at each location, and keeps
// those that name `pluginid`. All of it happens through callbacks that fill `state` while init and
// get_metadata run.
std::vector<preset> module::presets (const std::string& pluginid) const
{
    using factorytype = const clap_preset_discovery_factory_t*;
    // The current factory id is tried first, then the one from the time the extension was a draft,
    // so modules built against either are read.
    auto factory = static_cast<factorytype> (entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    if (factory == nullptr)
        factory = static_cast<factorytype> (entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
    if (factory == nullptr)
        return {};

    // The indexer and the receiver point to this local, so no provider may outlive the call; each
    // is destroyed within its turn of the loop.
    indexing state;
    state.pluginid = pluginid;
    const clap_preset_discovery_indexer_t indexer {
        CLAP_VERSION_INIT, "twndl-claphost", "fernlight", "", "1.0.0", &state,
        [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*) { return true; },
        [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
            // The text is copied, since the provider's pointer need not last beyond this call. A
            // null location becomes an empty string and is turned back into null for get_metadata.
            indexing::of (i).locations.emplace_back (l->kind, l->location != nullptr ? l->location : "");
            return true;
        },
        [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; },
        [] (const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; },
    };
    // Only the name, the load key, the plug-ins a preset is for and its features matter here.
    const clap_preset_discovery_metadata_receiver_t receiver {
        &state,
        [] (const clap_preset_discovery_metadata_receiver_t*, int32_t, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
            // Starts a new preset, to which the later callbacks add until the next one starts; one
            // location may hold many. It counts as not for this plug-in until an id says
            // otherwise.
            auto& self = indexing::of (r);
            self.found.push_back ({ { name != nullptr ? name : "", key != nullptr ? key : "", self.kind, self.location, {} },
                                    false });
            return true;
        },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
            // Belongs to the preset started last, and is ignored when there is none. A preset may
            // name several plug-ins: one match is enough, and a later id that differs does not
            // take it back. Ids of other plug-in formats are passed over.
            auto& self = indexing::of (r);
            if (! self.found.empty() && id != nullptr && id->abi != nullptr && id->id != nullptr
                && std::strcmp (id->abi, "clap") == 0 && self.pluginid == id->id)
                self.found.back().second = true;
        },
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, uint32_t) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, clap_timestamp_t, clap_timestamp_t) {},
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char* feature) {
            auto& self = indexing::of (r);
            if (! self.found.empty() && feature != nullptr)
                self.found.back().first.features.emplace_back (feature);
        },
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {},
    };

    std::vector<preset> presets;
    for (uint32_t i = 0; i < factory->count (factory); ++i)
    {
        const auto* d = factory->get_descriptor (factory, i);
        const auto* provider = d != nullptr ? factory->create (factory, &indexer, d->id) : nullptr;
        if (provider == nullptr)
            continue;
        // Cleared so that one provider's locations are not read through the next, nor its presets
        // added twice.
        state.locations.clear();
        state.found.clear();
        // The provider declares its locations during init, so the list is complete only once init
        // has returned.
        if (provider->init (provider))
            for (const auto& [kind, location] : state.locations)
            {
                state.kind = kind;
                state.location = location;
                provider->get_metadata (provider, kind, location.empty() ? nullptr : location.c_str(), &receiver);
            }
        // A provider that was created is destroyed even when its init failed.
        provider->destroy (provider);
        // The presets hold their own strings, so they stay valid after the provider is gone.
        for (const auto& [p, forplugin] : state.found)
            if (forplugin)
                presets.push_back (p);
    }
    return presets;
}

// True means that the plug-in accepted the request, not that its parameters have arrived:
// loadsound runs the event loop afterwards for that. False also covers a plug-in with neither form
// of the extension.
bool instance::loadpreset (const preset& p) const
{
    const auto* load = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    if (load == nullptr)
        load = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD_COMPAT);
    // Empty strings go over as null, the way CLAP marks a preset inside the plug-in and a location
    // that needs no key.
    return load != nullptr
           && load->from_location (plugin, p.kind, p.location.empty() ? nullptr : p.location.c_str(),
                                   p.key.empty() ? nullptr : p.key.c_str());
}
} // namespace claphost
