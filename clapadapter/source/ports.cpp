/*
 * Answers the host's questions about audio ports from the processor's current buses, and offers a
 * fixed list of layouts as selectable configurations. Counting and describing configurations both
 * filter that list by what the processor accepts, with the same layout on input and output. A
 * configuration's id is its position in the unfiltered list, which selection uses to find the
 * layout again.
 */
#include "plugin.h"

#include <cstring>

// One main input and one main output, processed in place, in any layout the processor accepts.
namespace clapadapter
{
namespace
{
constexpr clap_id inputid = 0;
constexpr clap_id outputid = 1;

// Null leaves the type unspecified, so for wider layouts the host has only the channel count to go
// by.
const char* porttype (const juce::AudioChannelSet& set)
{
    if (set == juce::AudioChannelSet::mono())
        return CLAP_PORT_MONO;
    if (set == juce::AudioChannelSet::stereo())
        return CLAP_PORT_STEREO;
    return nullptr;
}

struct layout
{
    const char* name;
    juce::AudioChannelSet set;
};

// The configurations offered, as far as the processor accepts them.
std::vector<layout> layouts()
{
    using set = juce::AudioChannelSet;
    // The order is part of the interface: positions serve as configuration ids, so inserting or
    // moving an entry changes what an id selects.
    return { { "Mono", set::mono() },
             { "Stereo", set::stereo() },
             { "LCR", set::createLCR() },
             { "Quadraphonic", set::quadraphonic() },
             { "5.0", set::create5point0() },
             { "5.1", set::create5point1() },
             { "6.1", set::create6point1() },
             { "7.1", set::create7point1() },
             { "7.1.4", set::create7point1point4() },
             { "Ambisonic, first order", set::ambisonic (1) },
             { "Ambisonic, second order", set::ambisonic (2) },
             { "Ambisonic, third order", set::ambisonic (3) } };
}
} // namespace

uint32_t plugin::portcount (bool input) const
{
    return (uint32_t) processor->getBusCount (input);
}

bool plugin::portinfo (uint32_t index, bool input, clap_audio_port_info_t* info) const
{
    if (index != 0 || info == nullptr || processor->getBus (input, 0) == nullptr)
        return false;
    const auto* bus = processor->getBus (input, 0);
    *info = {};
    info->id = input ? inputid : outputid;
    // The struct was zeroed and at most CLAP_NAME_SIZE - 1 bytes are copied, so a long name is cut
    // but still terminated.
    std::strncpy (info->name, bus->getName().toRawUTF8(), CLAP_NAME_SIZE - 1);
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = (uint32_t) bus->getNumberOfChannels();
    info->port_type = porttype (bus->getCurrentLayout());
    // The pair is named by the id of the port on the opposite side.
    info->in_place_pair = input ? outputid : inputid;
    return true;
}

uint32_t plugin::configcount() const
{
    uint32_t n = 0;
    // This test must match the one in configinfo, or the host would ask for indices that do not
    // exist.
    for (const auto& l : layouts())
        n += processor->checkBusesLayoutSupported ({ { l.set }, { l.set } }) ? 1 : 0;
    return n;
}

bool plugin::configinfo (uint32_t index, clap_audio_ports_config_t* config) const
{
    if (config == nullptr)
        return false;
    uint32_t n = 0;
    const auto all = layouts();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (! processor->checkBusesLayoutSupported ({ { all[i].set }, { all[i].set } }))
            continue;
        // Only accepted layouts advance n. If just stereo and 5.1 are accepted, index 1 passes
        // over stereo and yields 5.1, whose id is 5.
        if (n++ != index)
            continue;
        *config = {};
        config->id = (clap_id) i;
        std::strncpy (config->name, all[i].name, CLAP_NAME_SIZE - 1);
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = (uint32_t) all[i].set.size();
        config->main_input_port_type = porttype (all[i].set);
        config->has_main_output = true;
        config->main_output_channel_count = (uint32_t) all[i].set.size();
        config->main_output_port_type = porttype (all[i].set);
        return true;
    }
    return false;
}

bool plugin::selectconfig (clap_id id)
{
    const auto all = layouts();
    // The layout cannot change while active. The id is unsigned, so one bound is enough.
    if (active || id >= all.size())
        return false;
    return processor->setBusesLayout ({ { all[id].set }, { all[id].set } });
}
} // namespace clapadapter
