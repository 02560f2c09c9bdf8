#include "plugin.h"
#include "utf8.h"

#include <algorithm>

// The processor's remote-control pages in the host's ids, and what the host says of its parameters (mapped to a
// controller, automated) handed to the processor.
namespace clapadapter
{
namespace
{
std::optional<juce::Colour> colourof (const clap_color_t* c)
{
    if (c == nullptr)
        return std::nullopt;
    return juce::Colour (c->red, c->green, c->blue, c->alpha);
}
} // namespace

void plugin::makepages()
{
    pages.clear();
    if (extended == nullptr)
        return;
    for (const auto& p : extended->remotepages())
    {
        clap_remote_controls_page_t page {};
        copyutf8 (p.section.toStdString(), page.section_name, CLAP_NAME_SIZE);
        copyutf8 (p.name.toStdString(), page.page_name, CLAP_NAME_SIZE);
        page.page_id = (clap_id) pages.size() + 1;
        page.is_for_preset = false;
        for (size_t i = 0; i < p.ids.size(); ++i)
        {
            const auto named = std::find_if (parameters.begin(), parameters.end(),
                                             [&] (auto* parameter) { return parameter->getParameterID() == p.ids[i]; });
            page.param_ids[i] = p.ids[i].isNotEmpty() && named != parameters.end() ? ids[(size_t) (named - parameters.begin())]
                                                                                   : CLAP_INVALID_ID;
        }
        pages.push_back (page);
    }
}

bool plugin::page (uint32_t index, clap_remote_controls_page_t* out) const
{
    if (index >= pages.size() || out == nullptr)
        return false;
    *out = pages[index];
    return true;
}

void plugin::setmapping (clap_id id, bool mapped, const clap_color_t* colour)
{
    jassert (ismainthread());
    if (const int index = indexof (id); index >= 0 && extended != nullptr)
        extended->setmapping (index, mapped, colourof (colour));
}

void plugin::setautomation (clap_id id, uint32_t state, const clap_color_t* colour)
{
    jassert (ismainthread());
    // A state this adapter does not know of is automation of some kind all the same.
    const int automation = state <= CLAP_PARAM_INDICATION_AUTOMATION_OVERRIDING ? (int) state
                                                                                 : CLAP_PARAM_INDICATION_AUTOMATION_PRESENT;
    if (const int index = indexof (id); index >= 0 && extended != nullptr)
        extended->setautomation (index, automation, colourof (colour));
}
} // namespace clapadapter
