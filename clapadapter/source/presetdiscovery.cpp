/*
 * Publishes the built-in presets through CLAP's preset-discovery factory. The host creates a
 * provider by id, whose init declares one location inside the plug-in; asking for that location's
 * metadata then walks the preset list and reports each entry to the host's receiver. Descriptor
 * strings and the factory table are static, while each provider is allocated on request and freed
 * through its own destroy callback.
 */
#include "descriptor.h"
#include "extensions.h"
#include "factorypresets.h"

#include <cstring>
#include <string>

// One preset provider for the plug-in's built-in presets: a single location inside the module, listing each preset
// with its name, its load key, the plug-in it is for, the vendor and its description.
namespace
{
const clap_preset_discovery_provider_descriptor_t& providerdescriptor()
{
    // The descriptor holds bare pointers into these two strings, so they are static as well and
    // are built before it.
    static const std::string id = std::string (clapadapter::descriptor().id) + ".factory-presets";
    static const std::string name = std::string (clapadapter::descriptor().name) + " built-in presets";
    static const clap_preset_discovery_provider_descriptor_t d { CLAP_VERSION_INIT, id.c_str(), name.c_str(),
                                                                 clapadapter::descriptor().vendor };
    return d;
}

// The C struct handed to the host sits inside this object, and its provider_data points back to
// the whole, which is how the callbacks find their instance.
struct provider
{
    clap_preset_discovery_provider_t object {};
    const clap_preset_discovery_indexer_t* indexer = nullptr;

    static provider& of (const clap_preset_discovery_provider_t* p) { return *static_cast<provider*> (p->provider_data); }

    bool init() const
    {
        // A location of the plug-in kind has no path, hence the null; metadata expects the same
        // null back.
        const clap_preset_discovery_location_t location { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                          providerdescriptor().name, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                          nullptr };
        return indexer->declare_location != nullptr && indexer->declare_location (indexer, &location);
    }

    static bool metadata (uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver_t* receiver)
    {
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location != nullptr || receiver == nullptr)
            return false;
        const clap_universal_plugin_id_t plugin { "clap", clapadapter::descriptor().id };
        for (const auto& preset : clapadapter::factorypresets())
        {
            // Opens a new preset, to which the receiver calls below apply until the next one. A
            // false return means the host wants no more, so the loop ends, yet the result is still
            // true.
            if (! receiver->begin_preset (receiver, preset.name.c_str(), preset.key.c_str()))
                break;
            receiver->add_plugin_id (receiver, &plugin);
            receiver->set_flags (receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
            // Creator and description are optional, so empty ones are left out rather than sent as
            // blank text.
            if (const char* vendor = clapadapter::descriptor().vendor; vendor != nullptr && *vendor != 0)
                receiver->add_creator (receiver, vendor);
            if (! preset.description.empty())
                receiver->set_description (receiver, preset.description.c_str());
            for (const auto& feature : preset.features)
                receiver->add_feature (receiver, feature.c_str());
        }
        return true;
    }
};

uint32_t count (const clap_preset_discovery_factory_t*)
{
    return 1;
}

const clap_preset_discovery_provider_descriptor_t* describe (const clap_preset_discovery_factory_t*, uint32_t index)
{
    return index == 0 ? &providerdescriptor() : nullptr;
}

const clap_preset_discovery_provider_t* create (const clap_preset_discovery_factory_t*,
                                                const clap_preset_discovery_indexer_t* indexer, const char* id)
{
    // The id has to equal the one describe hands out; any other gets null and nothing is
    // allocated.
    if (indexer == nullptr || id == nullptr || std::strcmp (id, providerdescriptor().id) != 0)
        return nullptr;
    auto* p = new provider();
    // Only the pointer is kept, so the indexer has to stay valid until init has used it.
    p->indexer = indexer;
    p->object.desc = &providerdescriptor();
    p->object.provider_data = p;
    p->object.init = [] (const clap_preset_discovery_provider_t* self) { return provider::of (self).init(); };
    // The host owns the provider once create returns, and this call frees it; the pointer must not
    // be used afterwards.
    p->object.destroy = [] (const clap_preset_discovery_provider_t* self) { delete &provider::of (self); };
    p->object.get_metadata = [] (const clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                                 const clap_preset_discovery_metadata_receiver_t* receiver) {
        return provider::metadata (kind, location, receiver);
    };
    p->object.get_extension = [] (const clap_preset_discovery_provider_t*, const char*) -> const void* { return nullptr; };
    return &p->object;
}

const clap_preset_discovery_factory_t factory { count, describe, create };
} // namespace

const void* clapadapter::presetdiscoveryfactory()
{
    // Without presets there is no factory at all, so a host does not meet a provider with nothing
    // to list.
    return factorypresets().empty() ? nullptr : &factory;
}
