#include "factorypresets.h"
#include "plugin.h"

#include <atomic>
#include <cstring>
#include <memory>

// The module's entry: the factory makes plug-in instances of the one descriptor this module has, and the
// preset-discovery factory lists its built-in presets. JUCE is started with the first instance, on the host's
// main thread (a host may call the entry's init on any thread, and JUCE takes the thread that starts it as its
// message thread), and torn down by the deinit that balances the last init.
namespace
{
// Not an owning static: a host may exit without calling deinit, its instances still alive, and tearing JUCE down
// under them from the module's static destructors crashes the exiting process. Without deinit it is left to the
// system, as the rest of the process is.
juce::ScopedJuceInitialiser_GUI* juceruntime = nullptr;
// init calls not yet balanced by deinit; the entry may be initialised more than once.
std::atomic<int> initcount { 0 };

uint32_t count (const clap_plugin_factory_t*)
{
    return 1;
}

const clap_plugin_descriptor_t* describe (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &clapadapter::descriptor() : nullptr;
}

const clap_plugin_t* create (const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    if (host == nullptr || id == nullptr || std::strcmp (id, clapadapter::descriptor().id) != 0)
        return nullptr;
    if (juceruntime == nullptr)
        juceruntime = new juce::ScopedJuceInitialiser_GUI();
    return (new clapadapter::plugin (host))->clap();
}

const clap_plugin_factory_t factory { count, describe, create };

bool init (const char*)
{
    ++initcount;
    return true;
}

void deinit()
{
    if (initcount.load() <= 0 || --initcount > 0)
        return;
    delete juceruntime;
    juceruntime = nullptr;
}

const void* getfactory (const char* id)
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &factory;
    // Hosts and validators that still ask by the draft's name get the same factory.
    if (std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 || std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return clapadapter::presetdiscoveryfactory();
    return nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, init, deinit, getfactory };
