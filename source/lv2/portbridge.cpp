#include "lv2/portbridge.h"

// The atom utilities draw a warning about their own parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <vector>

namespace lv2bridge
{
namespace
{
// JUCE's private extension through which its build helper asks the library to describe itself.
constexpr const char* recalluri = "https://lv2-extensions.juce.com/turtle_recall";

// Room for the host's own events (time positions, mostly) and a patch:Set for every parameter.
constexpr size_t sequencebytes = 65536 + parametercount * 64;

struct dspinstance : instance
{
    std::array<const float*, parametercount> ports {};
    const LV2_Atom_Sequence* hostin = nullptr;
    const LV2_Atom_Sequence* hostout = nullptr;
    std::vector<uint64_t> merged = std::vector<uint64_t> (sequencebytes / sizeof (uint64_t));
    std::array<LV2_URID, parametercount> urids {};
    std::array<int, parametercount> pending {};
    LV2_URID patchset = 0, patchproperty = 0, patchvalue = 0, atomfloat = 0, atomobject = 0, atomblank = 0,
             atomurid = 0;
    LV2_Atom_Forge forge {};
    int64_t clock = 0, quiet = 0;

    // The host's port changes this block, as patch:Set messages ahead of the host's own events in JUCE's input.
    void takeports (uint32_t frames)
    {
        // A sequence larger than any host sends leaves the ports to wait for the next block.
        const auto* in = hostin;
        const bool room = in == nullptr || in->atom.size + sizeof (LV2_Atom) + parametercount * 64 <= sequencebytes;
        int count = 0;
        for (int i = 0; room && i < parametercount; ++i)
            if (ports[(size_t) i] != nullptr && shared.follow[(size_t) i].take (*ports[(size_t) i], clock, quiet))
                pending[(size_t) count++] = i;
        clock += frames;
        if (count == 0)
        {
            juce->connect_port (inner, sequencein, const_cast<LV2_Atom_Sequence*> (in));
            return;
        }

        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (merged.data()), sequencebytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (int k = 0; k < count; ++k)
        {
            const auto i = (size_t) pending[(size_t) k];
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, patchset);
            lv2_atom_forge_key (&forge, patchproperty);
            lv2_atom_forge_urid (&forge, urids[i]);
            lv2_atom_forge_key (&forge, patchvalue);
            lv2_atom_forge_float (&forge, *ports[i]);
            lv2_atom_forge_pop (&forge, &object);
        }
        if (in != nullptr)
            for (const auto* event = lv2_atom_sequence_begin (&in->body); ! lv2_atom_sequence_is_end (&in->body, in->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                // An event that claims to run past the host's sequence ends the copy there.
                const auto* end = reinterpret_cast<const uint8_t*> (&in->body) + in->atom.size;
                if (reinterpret_cast<const uint8_t*> (event + 1) + event->body.size > end)
                    break;
                lv2_atom_forge_frame_time (&forge, event->time.frames);
                lv2_atom_forge_raw (&forge, &event->body, sizeof (LV2_Atom) + event->body.size);
                lv2_atom_forge_pad (&forge, event->body.size);
            }
        lv2_atom_forge_pop (&forge, &sequence);
        juce->connect_port (inner, sequencein, merged.data());
    }

    // The plug-in's own changes, as JUCE reported them on its output.
    void readreports()
    {
        const auto* out = hostout;
        if (out == nullptr)
            return;
        for (const auto* event = lv2_atom_sequence_begin (&out->body); ! lv2_atom_sequence_is_end (&out->body, out->atom.size, event);
             event = lv2_atom_sequence_next (event))
        {
            if (event->body.type != atomobject && event->body.type != atomblank)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchset)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchproperty, &property, patchvalue, &value, 0);
            if (property == nullptr || value == nullptr || property->type != atomurid || value->type != atomfloat)
                continue;
            const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            for (size_t i = 0; i < urids.size(); ++i)
                if (urids[i] == urid)
                {
                    shared.value[i].store (reinterpret_cast<const LV2_Atom_Float*> (value)->body, std::memory_order_relaxed);
                    shared.fresh[i].store (true, std::memory_order_release);
                }
        }
    }
};

const LV2_URID_Map* findmap (const LV2_Feature* const* features)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*f)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto* juce = twndl_juce_lv2_descriptor (0);
    const auto* map = findmap (features);
    if (juce == nullptr || map == nullptr)
        return nullptr;
    auto self = std::make_unique<dspinstance>();
    self->juce = juce;
    self->inner = juce->instantiate (juce, rate, bundle, features);
    if (self->inner == nullptr)
        return nullptr;

    const auto mapped = [map] (const char* uri) { return map->map (map->handle, uri); };
    const auto list = hostparameters::list;
    for (size_t i = 0; i < list.size(); ++i)
    {
        self->urids[i] = mapped ((juce::String (JucePlugin_LV2URI ":") + list[i].id).toRawUTF8());
        self->shared.follow[i].startfrom (list[i].defaultvalue);
    }
    self->patchset = mapped (LV2_PATCH__Set);
    self->patchproperty = mapped (LV2_PATCH__property);
    self->patchvalue = mapped (LV2_PATCH__value);
    self->atomfloat = mapped (LV2_ATOM__Float);
    self->atomobject = mapped (LV2_ATOM__Object);
    self->atomblank = mapped (LV2_ATOM__Blank);
    self->atomurid = mapped (LV2_ATOM__URID);
    lv2_atom_forge_init (&self->forge, const_cast<LV2_URID_Map*> (map));
    // A quarter of a second: a host hands an editor's write back within a block or two.
    self->quiet = (int64_t) (rate / 4.0);
    return self.release();
}

dspinstance& of (LV2_Handle handle)
{
    return *static_cast<dspinstance*> (handle);
}

void connect (LV2_Handle handle, uint32_t port, void* data)
{
    auto& self = of (handle);
    if (port >= firstparameterport && port < firstparameterport + (uint32_t) parametercount)
        self.ports[port - firstparameterport] = static_cast<const float*> (data);
    else if (port == sequencein)
        self.hostin = static_cast<const LV2_Atom_Sequence*> (data);
    else
    {
        if (port == sequenceout)
            self.hostout = static_cast<const LV2_Atom_Sequence*> (data);
        self.juce->connect_port (self.inner, port, data);
    }
}

void run (LV2_Handle handle, uint32_t frames)
{
    auto& self = of (handle);
    self.takeports (frames);
    self.juce->run (self.inner, frames);
    self.readreports();
}

// The state interface and JUCE's description writer, handed JUCE's instance.
const LV2_State_Interface* jucestate()
{
    static const auto* found = static_cast<const LV2_State_Interface*> (twndl_juce_lv2_descriptor (0)->extension_data (LV2_STATE__interface));
    return found;
}

struct recall
{
    int (*write) (const char*);
};

const void* extensiondata (const char* uri)
{
    static const LV2_State_Interface state {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle sh, uint32_t flags, const LV2_Feature* const* f) {
            return jucestate()->save (of (h).inner, store, sh, flags, f);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function get, LV2_State_Handle sh, uint32_t flags, const LV2_Feature* const* f) {
            return jucestate()->restore (of (h).inner, get, sh, flags, f);
        }
    };
    static const recall describe { [] (const char* library) -> int {
        const auto* juces = static_cast<const recall*> (twndl_juce_lv2_descriptor (0)->extension_data (recalluri));
        if (juces == nullptr || juces->write (library) != 0)
            return 1;
        return describeports (library) ? 0 : 1;
    } };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return jucestate() != nullptr ? &state : nullptr;
    if (std::strcmp (uri, recalluri) == 0)
        return &describe;
    return twndl_juce_lv2_descriptor (0)->extension_data (uri);
}
} // namespace
} // namespace lv2bridge

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    using namespace lv2bridge;
    static const LV2_Descriptor descriptor {
        JucePlugin_LV2URI,
        instantiate,
        connect,
        [] (LV2_Handle h) { of (h).juce->activate (of (h).inner); },
        run,
        [] (LV2_Handle h) { of (h).juce->deactivate (of (h).inner); },
        [] (LV2_Handle h) {
            of (h).juce->cleanup (of (h).inner);
            delete &of (h);
        },
        extensiondata,
    };
    return index == 0 ? &descriptor : nullptr;
}
