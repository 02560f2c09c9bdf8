#include "lv2/portbridge.h"

#include "lv2/statestring.h"
#include "state/unitvalues.h"
#include "wavekiln/processorbase/wavekiln_messagethreadtask.h"

// The atom utilities draw a warning about their own parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace lv2bridge
{
namespace
{
// JUCE's private extension through which its build helper asks the library to describe itself.
constexpr const char* recalluri = "https://lv2-extensions.juce.com/turtle_recall";

// Room for a block's messages from JUCE's wrapper: a patch:Set of every parameter takes well under 2 KiB.
constexpr size_t notifybytes = 16384;

// The processor JUCE's wrapper has just made on this thread, inside its instantiate.
thread_local TWNDLAudioProcessor* made = nullptr;

struct dspinstance : instance
{
    TWNDLAudioProcessor* processor = nullptr;
    std::array<juce::RangedAudioParameter*, parametercount> parameters {};
    std::array<const float*, parametercount> ports {};
    // JUCE's wrapper announces every parameter change as a patch:Set on its notify port. The ports are the
    // parameters here, so a host reading those messages would meet properties the plug-in does not describe:
    // JUCE writes into a buffer of the bridge's own, and only its other messages go on to the host's port.
    LV2_Atom_Sequence* hostout = nullptr;
    std::vector<uint64_t> notify = std::vector<uint64_t> (notifybytes / sizeof (uint64_t));
    std::array<LV2_URID, parametercount> urids {};
    LV2_URID patchset = 0, patchproperty = 0, patchvalue = 0, atomfloat = 0, atomobject = 0, atomblank = 0,
             atomurid = 0, atomstring = 0, atomint = 0, atomsequence = 0;
    // The keys under which JUCE's wrapper keeps a state (a memory block's text) and a preset's program number, and
    // the bridge's mark beside them that the session's ports hold numbers in their units.
    LV2_URID statekeyurid = 0, programkeyurid = 0, unitskeyurid = 0;
    int64_t clock = 0, quiet = 0;

    // What the host's port is known to hold, or is about to be told: a report of the same value is the host's
    // own change coming back from JUCE's listeners, not one of the plug-in's. Audio thread.
    std::array<float, parametercount> held {};

    // The randomize port is a button: a press is the port going on after it was off. The value a port holds when
    // the plug-in first runs (or after a state was restored, below) is part of the session, never a press.
    bool randomizedown = false;
    std::atomic<bool> adoptbutton { true };

    // Sessions and presets saved before the ports had units hold the parameters' own values in them (the knobs'
    // 0..1): an instance restored from such a state goes on reading and writing its ports that way, so the values
    // and automation stored with it keep their meaning, and saves its state without the mark.
    std::atomic<bool> legacy { false };
    // After a restore the state is where the sound stands: what the ports hold as the next block starts is the
    // session's too (a host may have limited an old value to the new range), taken as where they stand, not as a
    // change.
    std::atomic<bool> adoptports { false };

    // Values taken from the ports on the audio thread that JUCE's listeners have not heard of yet. The announcing
    // runs on JUCE's message thread; `alive` and its lock keep it off an instance being cleaned up.
    std::array<std::atomic<bool>, parametercount> unannounced {};
    std::mutex announcelock;
    bool alive = true;
    std::unique_ptr<messagethreadtask> announcer;

    // The host's port changes this block, taken before JUCE runs it (audio thread).
    void takeports (uint32_t frames)
    {
        const bool adopt = adoptbutton.exchange (false, std::memory_order_acquire);
        const bool restored = adoptports.exchange (false, std::memory_order_acquire);
        const bool old = legacy.load (std::memory_order_relaxed);
        for (int i = 0; i < parametercount; ++i)
        {
            const auto* port = ports[(size_t) i];
            if (port == nullptr)
                continue;
            const float value = *port;
            if (i == TWNDLAudioProcessor::randomizeindex)
                takebutton (value, adopt || restored);
            else if (restored && ! std::isnan (value))
            {
                shared.follow[(size_t) i].startfrom (value);
                held[(size_t) i] = value;
            }
            else if (shared.follow[(size_t) i].take (value, clock, quiet))
            {
                const auto* parameter = parameters[(size_t) i];
                processor->sethostvalue (i, parameter->convertTo0to1 (old ? value : unitvalues::tovalue (i, value)));
                held[(size_t) i] = portnumber (i, parameter->convertFrom0to1 (parameter->getValue()));
                unannounced[(size_t) i].store (true, std::memory_order_relaxed);
                announcer->request();
            }
        }
        clock += frames;
    }

    // The randomize port's value as a block starts (audio thread).
    void takebutton (float value, bool adopt)
    {
        if (std::isnan (value))
            return;
        const bool down = value > 0.5f;
        const bool pressed = down && ! randomizedown && ! adopt;
        randomizedown = down;
        if (! pressed)
            return;
        // Pressed and let go at once: the parameter stays off, ready for the next press, and the host's port is
        // told so through the editor where one is open (a host that knows the port as a trigger resets it itself).
        constexpr int index = TWNDLAudioProcessor::randomizeindex;
        processor->sethostvalue (index, 1.0f);
        processor->sethostvalue (index, 0.0f);
        report (index, 0.0f);
    }

    // A parameter's own value as this instance's port holds it (audio thread).
    float portnumber (int index, float value) const
    {
        return legacy.load (std::memory_order_relaxed) ? value : unitvalues::fromvalue (index, value);
    }

    // A value of the plug-in's own for the host's port (audio thread).
    void report (size_t index, float value)
    {
        held[index] = value;
        shared.value[index].store (value, std::memory_order_relaxed);
        shared.fresh[index].store (true, std::memory_order_release);
    }

    LV2_Atom_Sequence* jucenotify() { return reinterpret_cast<LV2_Atom_Sequence*> (notify.data()); }

    // An empty buffer for JUCE's wrapper to write a block's messages into (audio thread).
    void opennotify()
    {
        auto* seq = jucenotify();
        seq->atom.type = 0;
        seq->atom.size = (uint32_t) (notify.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
    }

    // The plug-in's own changes, as JUCE reported them, for the editor; JUCE's other messages (that the state
    // changed) for the host, as far as the host's buffer holds them (audio thread).
    void readreports()
    {
        const auto* out = jucenotify();
        const bool written = out->atom.type == atomsequence;
        // A host whose buffer would not hold even an empty sequence gets nothing written into it this block.
        auto* to = hostout != nullptr && hostout->atom.size >= sizeof (LV2_Atom_Sequence) ? hostout : nullptr;
        const uint32_t room = to != nullptr ? to->atom.size : 0;
        if (to != nullptr)
        {
            to->atom.type = atomsequence;
            to->atom.size = sizeof (LV2_Atom_Sequence_Body);
            to->body = { 0, 0 };
        }
        if (! written)
            return;
        for (const auto* event = lv2_atom_sequence_begin (&out->body); ! lv2_atom_sequence_is_end (&out->body, out->atom.size, event);
             event = lv2_atom_sequence_next (event))
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            const bool isobject = event->body.type == atomobject || event->body.type == atomblank;
            if (! isobject || object->body.otype != patchset)
            {
                pass (event, to, room);
                continue;
            }
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchproperty, &property, patchvalue, &value, 0);
            if (property == nullptr || value == nullptr || property->type != atomurid || value->type != atomfloat)
                continue;
            const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            const float v = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            for (size_t i = 0; i < urids.size(); ++i)
                if (urids[i] == urid)
                    if (const float number = portnumber ((int) i, v); number != held[i])
                        report (i, number);
        }
    }

    // One of JUCE's messages appended to the host's sequence `to`, where it fits in the `room` bytes the host gave
    // (read as the whole buffer, header included, the narrower of the two readings hosts make).
    static void pass (const LV2_Atom_Event* event, LV2_Atom_Sequence* to, uint32_t room)
    {
        if (to == nullptr)
            return;
        const uint32_t size = (uint32_t) sizeof (LV2_Atom_Event) + event->body.size;
        const uint32_t padded = lv2_atom_pad_size (size);
        if (sizeof (LV2_Atom) + to->atom.size + padded > room)
            return;
        std::memcpy (reinterpret_cast<uint8_t*> (&to->body) + to->atom.size, event, size);
        to->atom.size += padded;
    }

    // JUCE's listeners (the editor's among them) hear of the host's values (message thread).
    void announce()
    {
        const std::lock_guard<std::mutex> lock (announcelock);
        if (! alive)
            return;
        for (size_t i = 0; i < unannounced.size(); ++i)
            if (unannounced[i].exchange (false, std::memory_order_acquire))
                parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
    }

    // The host's instantiation thread, never during a block.
    void cleanup()
    {
        {
            const std::lock_guard<std::mutex> lock (announcelock);
            alive = false;
        }
        announcer.reset();
        juce->cleanup (inner);
    }
};

const LV2_URID_Map* findmap (const LV2_Feature* const* features)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*f)->data);
    return nullptr;
}

// The entry points below run where LV2 says: instantiate, connect, cleanup and the state interface on the host's
// instantiation thread (never during a block), run on its audio thread.
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto* juce = twndl_juce_lv2_descriptor (0);
    const auto* map = findmap (features);
    if (juce == nullptr || map == nullptr)
        return nullptr;
    auto self = std::make_unique<dspinstance>();
    self->juce = juce;
    made = nullptr;
    self->inner = juce->instantiate (juce, rate, bundle, features);
    self->processor = std::exchange (made, nullptr);
    if (self->inner == nullptr)
        return nullptr;
    juce->connect_port (self->inner, sequenceout, self->notify.data());
    // JUCE's instance goes again where its processor is not the one the ports follow.
    const auto follows = [&self] {
        if (self->processor == nullptr)
            return false;
        const auto& objects = self->processor->getParameters();
        if (objects.size() != parametercount)
            return false;
        for (size_t i = 0; i < self->parameters.size(); ++i)
        {
            self->parameters[i] = dynamic_cast<juce::RangedAudioParameter*> (objects[(int) i]);
            if (self->parameters[i] == nullptr)
                return false;
        }
        return true;
    };
    if (! follows())
    {
        juce->cleanup (self->inner);
        return nullptr;
    }

    const auto mapped = [map] (const juce::String& uri) { return map->map (map->handle, uri.toRawUTF8()); };
    const auto list = hostparameters::list;
    for (size_t i = 0; i < list.size(); ++i)
    {
        self->urids[i] = mapped (JucePlugin_LV2URI ":" + juce::String (list[i].id));
        const float number = unitvalues::fromvalue ((int) i, list[i].defaultvalue);
        self->shared.follow[i].startfrom (number);
        self->held[i] = number;
    }
    self->patchset = mapped (LV2_PATCH__Set);
    self->patchproperty = mapped (LV2_PATCH__property);
    self->patchvalue = mapped (LV2_PATCH__value);
    self->atomfloat = mapped (LV2_ATOM__Float);
    self->atomobject = mapped (LV2_ATOM__Object);
    self->atomblank = mapped (LV2_ATOM__Blank);
    self->atomurid = mapped (LV2_ATOM__URID);
    self->atomstring = mapped (LV2_ATOM__String);
    self->atomint = mapped (LV2_ATOM__Int);
    self->atomsequence = mapped (LV2_ATOM__Sequence);
    self->statekeyurid = mapped (JucePlugin_LV2URI ":StateString");
    self->programkeyurid = mapped (JucePlugin_LV2URI ":Program");
    self->unitskeyurid = mapped (JucePlugin_LV2URI ":PortUnits");
    // A quarter of a second: a host hands an editor's write back within a block or two.
    self->quiet = (int64_t) (rate / 4.0);
    auto* raw = self.get();
    self->announcer = std::make_unique<messagethreadtask> ([raw] { raw->announce(); });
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
    else if (port == sequenceout)
        self.hostout = static_cast<LV2_Atom_Sequence*> (data);
    else
        self.juce->connect_port (self.inner, port, data);
}

void run (LV2_Handle handle, uint32_t frames)
{
    auto& self = of (handle);
    self.takeports (frames);
    self.opennotify();
    self.juce->run (self.inner, frames);
    self.readreports();
}

// The state interface and JUCE's description writer, handed JUCE's instance.
const LV2_State_Interface* jucestate()
{
    static const auto* found = static_cast<const LV2_State_Interface*> (twndl_juce_lv2_descriptor (0)->extension_data (LV2_STATE__interface));
    return found;
}

LV2_State_Status restore (LV2_Handle h, LV2_State_Retrieve_Function get, LV2_State_Handle sh, uint32_t flags,
                          const LV2_Feature* const* f)
{
    auto& self = of (h);
    self.adoptports.store (true, std::memory_order_release);
    // A preset naming a program (or nothing at all) is JUCE's wrapper's to restore; the bundle's presets give their
    // ports in units.
    size_t size = 0;
    uint32_t type = 0, got = 0;
    if (get (sh, self.programkeyurid, &size, &type, &got) != nullptr && type == self.atomint && size == sizeof (int32_t))
    {
        self.legacy.store (false, std::memory_order_relaxed);
        return jucestate()->restore (self.inner, get, sh, flags, f);
    }
    const void* data = get (sh, self.statekeyurid, &size, &type, &got);
    if (data == nullptr || type != self.atomstring)
        return jucestate()->restore (self.inner, get, sh, flags, f);
    // A state without the mark was saved with ports that held the parameters' own values.
    size_t marksize = 0;
    uint32_t marktype = 0;
    const void* mark = get (sh, self.unitskeyurid, &marksize, &marktype, &got);
    int32_t markvalue = 0;
    if (mark != nullptr && marktype == self.atomint && marksize == sizeof (markvalue))
        std::memcpy (&markvalue, mark, sizeof (markvalue));
    const bool units = markvalue >= 1;

    // The state's text, checked before it is decoded: a damaged one could ask for any amount of memory. The
    // processor then reads the state whole or refuses it, and the host hears which.
    const auto* text = static_cast<const char*> (data);
    if (! statestring::valid (text, size))
        return LV2_STATE_ERR_UNKNOWN;
    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String::fromUTF8 (text, (int) strnlen (text, size)));
    if (! self.processor->loadstate (block.getData(), (int) block.getSize()))
        return LV2_STATE_ERR_UNKNOWN;
    self.legacy.store (! units, std::memory_order_relaxed);
    return LV2_STATE_SUCCESS;
}

// JUCE's state, and the mark that this instance's ports hold numbers in their units (not for an instance that
// goes on with an old session's ports).
LV2_State_Status save (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle sh, uint32_t flags,
                       const LV2_Feature* const* f)
{
    auto& self = of (h);
    const auto status = jucestate()->save (self.inner, store, sh, flags, f);
    if (status != LV2_STATE_SUCCESS || self.legacy.load (std::memory_order_relaxed))
        return status;
    static constexpr int32_t units = 1;
    return store (sh, self.unitskeyurid, &units, sizeof (units), self.atomint, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

struct recall
{
    int (*write) (const char*);
};

const void* extensiondata (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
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
    // Nothing else is passed on: JUCE's other interfaces would be handed this instance, not JUCE's.
    return nullptr;
}
} // namespace
} // namespace lv2bridge

juce::AudioProcessor* JUCE_CALLTYPE twndl_lv2_createfilter()
{
    auto* processor = createPluginFilter();
    lv2bridge::made = dynamic_cast<TWNDLAudioProcessor*> (processor);
    return processor;
}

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
            of (h).cleanup();
            delete &of (h);
        },
        extensiondata,
    };
    return index == 0 ? &descriptor : nullptr;
}
