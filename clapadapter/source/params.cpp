#include "plugin.h"
#include "utf8.h"

#include <cmath>
#include <cstring>

// Parameters in host order, with plain (real-unit) values, and their texts through the processor's own
// converters.
namespace clapadapter
{
double plugin::plain (size_t index, float value) const
{
    const auto* r = ranges[index];
    return r != nullptr ? (double) r->convertFrom0to1 (value) : (double) value;
}

float plugin::normalized (size_t index, double value) const
{
    const auto* r = ranges[index];
    const float n = r != nullptr ? r->convertTo0to1 ((float) value) : (float) value;
    return std::isfinite (n) ? juce::jlimit (0.0f, 1.0f, n) : 0.0f;
}

uint32_t plugin::paramcount() const
{
    return (uint32_t) parameters.size();
}

int plugin::indexof (clap_id id) const
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return (int) i;
    return -1;
}

bool plugin::paraminfo (uint32_t index, clap_param_info_t* info) const
{
    if (index >= parameters.size() || info == nullptr)
        return false;
    const auto* p = parameters[index];
    *info = {};
    info->id = ids[index];
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    // A parameter with a countable number of steps (integers, switches, choices) is stepped.
    if (p->isBoolean() || p->isDiscrete() || p->getNumSteps() < juce::AudioProcessor::getDefaultNumParameterSteps())
        info->flags |= CLAP_PARAM_IS_STEPPED;
    else if (extended != nullptr && extended->modulatable ((int) index))
        info->flags |= CLAP_PARAM_IS_MODULATABLE;
    info->cookie = nullptr;
    copyutf8 (p->getName (CLAP_NAME_SIZE - 1).toStdString(), info->name, CLAP_NAME_SIZE);
    info->module[0] = 0;
    info->min_value = plain (index, 0.0f);
    info->max_value = plain (index, 1.0f);
    info->default_value = plain (index, p->getDefaultValue());
    return true;
}

bool plugin::paramvalue (clap_id id, double* value) const
{
    const int index = indexof (id);
    if (index < 0 || value == nullptr)
        return false;
    *value = plain ((size_t) index, parameters[(size_t) index]->getValue());
    return true;
}

bool plugin::valuetotext (clap_id id, double value, char* display, uint32_t size) const
{
    const int index = indexof (id);
    if (index < 0 || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;
    copyutf8 (parameters[(size_t) index]->getText (normalized ((size_t) index, value), (int) size - 1).toStdString(),
              display, size);
    return true;
}

bool plugin::texttovalue (clap_id id, const char* display, double* value) const
{
    const int index = indexof (id);
    // Text in another encoding (Latin-1 from a host's text field) is refused before JUCE reads it.
    if (index < 0 || display == nullptr || value == nullptr || ! isutf8 (display))
        return false;
    const auto text = juce::String::fromUTF8 (display);
    const auto* p = parameters[(size_t) index];
    // A text that names no value is refused rather than read as the lowest one.
    const auto n = extended != nullptr ? extended->valuefortext (index, text) : std::optional<float> (p->getValueForText (text));
    if (! n || ! std::isfinite (*n))
        return false;
    *value = plain ((size_t) index, juce::jlimit (0.0f, 1.0f, *n));
    return true;
}

void plugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    const uint32_t count = in != nullptr ? in->size (in) : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* event = in->get (in, i); event != nullptr && event->space_id == CLAP_CORE_EVENT_SPACE_ID)
            applyevent (event);
    // Outside a block the listeners hear of the values at once on the main thread; from the audio thread (an
    // active plug-in that is not processing) they hear of them in the main-thread callback.
    if (! active && ismainthread())
        announcehostvalues();
    else if (announcing.load (std::memory_order_relaxed))
        host->request_callback (host);
    // What the host refused outside a block waits for a flush asked for a little later (a block sends it anyway).
    if (! sendchanges (out) && ismainthread())
        refused.startTimer (refusedretry);
}

bool plugin::sendchanges (const clap_output_events_t* out)
{
    // Without a list to push to, the changes wait for one.
    if (out == nullptr)
        return ! pending->waiting();
    return pending->drain ([&] (size_t index, outgoingchanges::kind kind, double value) {
        if (kind == outgoingchanges::valuechange)
        {
            clap_event_param_value_t e {};
            e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            e.param_id = ids[index];
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = value;
            return out->try_push (out, &e.header);
        }
        clap_event_param_gesture_t e {};
        const uint16_t type = kind == outgoingchanges::gesturebegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
        e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        e.param_id = ids[index];
        return out->try_push (out, &e.header);
    });
}
} // namespace clapadapter
