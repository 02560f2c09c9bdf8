/*
 * Runs LV2 plug-ins inside this process through lilv, one fixed-length stereo block at a time. A
 * host builds the world, the URID table and the feature list once, and every instance borrows them
 * by reference, so the host must outlive its instances. Constructing an instance sorts the
 * plug-in's ports, connects buffers it owns and activates it; after that, control values and
 * queued events wait in those members until the next process call. State travels through the
 * plug-in's own state interface as a string, or through lilv as a preset. Refusals from the
 * plug-in and bad arguments surface as std::runtime_error.
 */
#include "lv2host.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lv2host
{
// Ids count from 1, because LV2 reserves 0 for "no URID". The first URI gets 1 and sits at
// uris[0], the next gets 2; a URI seen before keeps its id and adds nothing.
LV2_URID uridtable::map (const char* uri)
{
    const auto [it, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
    if (added)
        uris.push_back (it->first);
    return it->second;
}

// Null for 0 and for ids never handed out, so callers must test the result before reading it as
// text.
const char* uridtable::unmap (LV2_URID id) const
{
    return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
}

// The initialisers lean on the order of declaration in the class: world and urids exist before the
// callbacks point at them, and the nodes vector before node() pushes into it. The lambdas capture
// nothing, so they convert to the C function pointers LV2 wants, and the table reaches them
// through the handle.
host::host (int rate, int length)
    : map { &urids, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<uridtable*> (h)->map (uri); } },
      unmap { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<uridtable*> (h)->unmap (id); } },
      blocklength (length),
      samplerate ((float) rate),
      audio (node (LV2_CORE__AudioPort)),
      control (node (LV2_CORE__ControlPort)),
      atom (node (LV2_ATOM__AtomPort)),
      input (node (LV2_CORE__InputPort)),
      optional (node (LV2_CORE__connectionOptional)),
      writable (node (LV2_PATCH__writable))
{
    lilv_world_load_all (world);
    const LV2_URID intType = map.map (map.handle, LV2_ATOM__Int);
    // Minimum, maximum and nominal length all point at the one blocklength member, which tells the
    // plug-in that every run has exactly that many frames. The options hold addresses of members,
    // so they are valid only while this host stays where it is.
    for (const char* key : { LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, key), sizeof (int32_t), intType, &blocklength });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_PARAMETERS__sampleRate), sizeof (float),
                         map.map (map.handle, LV2_ATOM__Float), &samplerate });
    // The zeroed entry ends the array for plug-ins that walk it. It has to be added before
    // options.data() is taken below, since growing the vector could move it.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    featurelist = { { LV2_URID__map, &map }, { LV2_URID__unmap, &unmap }, { LV2_OPTIONS__options, options.data() },
                    { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    // These are pointers into featurelist, which therefore must not change size afterwards. The
    // null after them ends the list, as LV2 requires.
    for (const auto& f : featurelist)
        features.push_back (&f);
    features.push_back (nullptr);
}

host::~host()
{
    // Nodes belong to the world, so they go first.
    for (auto* n : nodes)
        lilv_node_free (n);
    lilv_world_free (world);
}

bool host::provides (const char* uri) const
{
    return std::any_of (featurelist.begin(), featurelist.end(), [&] (const auto& f) { return std::strcmp (f.URI, uri) == 0; });
}

// The name node serves only the lookup and is freed here; the plug-in returned belongs to the
// world and must not be freed by the caller.
const LilvPlugin* host::plugin (const std::string& uri)
{
    LilvNode* name = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), name);
    lilv_node_free (name);
    return found;
}

// The port checks and the settings come before instantiation, since a constructor that throws runs
// no destructor and a live plug-in would be left behind.
instance::instance (host& hostof, const LilvPlugin* plugin, const settings& controlsettings)
    : h (hostof), described (plugin), sequencetype (h.id (LV2_ATOM__Sequence)), chunktype (h.id (LV2_ATOM__Chunk))
{
    const uint32_t count = lilv_plugin_get_num_ports (plugin);
    std::vector<float> lows (count), highs (count), defaults (count);
    // lilv writes NaN where a port declares no minimum, maximum or default, which the fallback
    // below and the range check in set() rely on.
    lilv_plugin_get_port_ranges_float (plugin, lows.data(), highs.data(), defaults.data());
    // One slot per port of whatever kind, so a port index addresses it directly. The plug-in is
    // given addresses of these slots, so the vector must keep its size from here on.
    controls.assign (count, 0.0f);
    std::vector<uint32_t> controlports;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool in = lilv_port_is_a (plugin, port, h.input);
        // Ports are only sorted here; connecting waits for the handle. Atom buffers are made of
        // 64-bit words (65536 / 8 = 8192 of them) to give atoms their eight-byte alignment. A port
        // of another kind is accepted only if its connection is optional, and it gets no buffer.
        if (lilv_port_is_a (plugin, port, h.audio))
            (in ? audioins : audioouts).push_back (i);
        else if (lilv_port_is_a (plugin, port, h.control))
        {
            controlports.push_back (i);
            // The declared default, else the minimum, else zero: a port with no default and a
            // minimum of 20 starts at 20.
            if (in)
                controls[i] = ! std::isnan (defaults[i]) ? defaults[i] : ! std::isnan (lows[i]) ? lows[i] : 0.0f;
        }
        else if (lilv_port_is_a (plugin, port, h.atom))
            (in ? atomins : atomouts).emplace_back (i, std::vector<uint64_t> (atomcapacity / sizeof (uint64_t)));
        else if (! lilv_port_has_property (plugin, port, h.optional))
            throw std::runtime_error (std::string ("port ") + lilv_node_as_string (lilv_port_get_symbol (plugin, port))
                                      + " is of a kind this host does not provide");
    }
    if (audioins.size() != 2 || audioouts.size() != 2)
        throw std::runtime_error ("has " + std::to_string (audioins.size()) + " audio inputs and "
                                  + std::to_string (audioouts.size()) + " outputs, not a stereo pair");

    // The ranges must be in place before set() checks the given settings against them.
    mins = std::move (lows);
    maxs = std::move (highs);
    set (controlsettings);

    handle = lilv_plugin_instantiate (plugin, h.samplerate, h.features.data());
    if (handle == nullptr)
        throw std::runtime_error ("refused to instantiate");
    // The plug-in keeps these addresses, so a later write to controls reaches it without
    // connecting again, and output controls write their values back into the same array.
    for (const uint32_t i : controlports)
        lilv_instance_connect_port (handle, i, &controls[i]);
    for (auto* ports : { &atomins, &atomouts })
        for (auto& [i, buffer] : *ports)
            lilv_instance_connect_port (handle, i, buffer.data());
    // The output buffers are connected once and reused, so each process call overwrites the block
    // before. The audio inputs are left for process, which gets them from its caller.
    for (size_t c = 0; c < 2; ++c)
    {
        out[c].assign ((size_t) h.blocklength, 0.0f);
        lilv_instance_connect_port (handle, audioouts[c], out[c].data());
    }
    lilv_instance_activate (handle);
}

instance::~instance()
{
    lilv_instance_deactivate (handle);
    lilv_instance_free (handle);
}

uint32_t instance::portindex (const std::string& symbol) const
{
    LilvNode* name = lilv_new_string (h.world, symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol (described, name);
    lilv_node_free (name);
    if (port == nullptr)
        throw std::runtime_error ("has no port " + symbol);
    return lilv_port_get_index (described, port);
}

LV2_Handle instance::lv2handle() const
{
    return lilv_instance_get_handle (handle);
}

// For an output port this is whatever the plug-in last wrote there.
float instance::control (const std::string& symbol) const
{
    return controls[portindex (symbol)];
}

// Skips only the range check; an unknown symbol still throws.
void instance::setunchecked (const std::string& symbol, float value)
{
    controls[portindex (symbol)] = value;
}

// Values are written one by one, so when a later pair throws, the earlier ones have already taken
// effect.
void instance::set (const settings& controlsettings)
{
    for (const auto& [symbol, value] : controlsettings)
    {
        const uint32_t i = portindex (symbol);
        // Both ends of the range are allowed. A bound the plug-in does not declare is NaN, which
        // compares false, so it limits nothing.
        if (value < mins[i] || value > maxs[i])
            throw std::runtime_error (symbol + " = " + std::to_string (value) + " is out of its range");
        controls[i] = value;
    }
}

// Holds a single writer: a second call before the next process replaces the first.
void instance::queue (std::function<void (LV2_Atom_Forge&)> write)
{
    queued = std::move (write);
}

// Both channels must hold blocklength samples.
void instance::process (const float* left, const float* right)
{
    // A size covering just the sequence body's own header means no events. It is written anew each
    // block so that events from the last one are not delivered twice.
    for (auto& [i, buffer] : atomins)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
        sequence->atom = { sizeof (LV2_Atom_Sequence_Body), sequencetype };
        sequence->body = { 0, 0 };
    }
    // Forges over the empty sequence in the first atom input, then drops the writer so it runs for
    // one block only. Without an atom input the writer is never called.
    if (queued && ! atomins.empty())
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &h.map);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomins[0].second.data()), atomcapacity);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        queued (forge);
        lv2_atom_forge_pop (&forge, &frame);
        queued = nullptr;
    }
    // The plug-in reads the room it has from the atom's size, here 65536 - 8 = 65528 bytes, and
    // then overwrites that header with its own output, so it must be reset before every run.
    for (auto& [i, buffer] : atomouts)
        *reinterpret_cast<LV2_Atom*> (buffer.data()) = { (uint32_t) (atomcapacity - sizeof (LV2_Atom)), chunktype };
    // The caller's pointers may differ from block to block, hence the connection each time. The
    // casts are there because lilv takes a non-const pointer.
    lilv_instance_connect_port (handle, audioins[0], const_cast<float*> (left));
    lilv_instance_connect_port (handle, audioins[1], const_cast<float*> (right));
    lilv_instance_run (handle, (uint32_t) h.blocklength);
}

namespace
{
// The length test comes first, or text + n - m would point before the start of a shorter text.
bool endswith (const char* text, const char* end)
{
    const size_t n = std::strlen (text), m = std::strlen (end);
    return n >= m && std::strcmp (text + n - m, end) == 0;
}
} // namespace

// The plug-in calls store once per property during save, and the sink gathers what matters: the
// last string stored, and whether an integer of at least 1 came under the units key. With no
// string property the result is empty.
std::string instance::savedstring (bool* unitsmark)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (handle, LV2_STATE__interface));
    if (state == nullptr)
        throw std::runtime_error ("has no state interface");
    struct sink
    {
        host& h;
        std::string value;
        bool mark = false;
    } saved { h, {} };
    // A lambda without captures, to pass as a C callback; the sink arrives as the handle. The
    // string is copied up to its first NUL or its size, so it reads the same whether or not the
    // terminator was counted.
    const auto store = [] (LV2_State_Handle s, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
        auto& into = *static_cast<sink*> (s);
        if (type == into.h.id (LV2_ATOM__String))
            into.value.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        else if (const char* uri = into.h.urids.unmap (key); uri != nullptr && type == into.h.id (LV2_ATOM__Int)
                 && size == sizeof (int32_t) && endswith (uri, ":PortUnits"))
            into.mark = *static_cast<const int32_t*> (value) >= 1;
        return LV2_STATE_SUCCESS;
    };
    if (state->save (lilv_instance_get_handle (handle), store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                     h.features.data())
        != LV2_STATE_SUCCESS)
        throw std::runtime_error ("failed to save its state");
    if (unitsmark != nullptr)
        *unitsmark = saved.mark;
    return saved.value;
}

// The reverse of savedstring: the plug-in asks for keys during restore and gets pointers into
// `given` and `text`, which both outlive that call.
void instance::restorestring (const std::string& text, bool unitsmark)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (handle, LV2_STATE__interface));
    if (state == nullptr)
        throw std::runtime_error ("has no state interface");
    struct source
    {
        host& h;
        const std::string& text;
        bool mark;
        int32_t one = 1;
    } given { h, text, unitsmark };
    // The state string under JUCE's key, the mark under the bridge's, nothing under any other.
    const auto retrieve = [] (LV2_State_Handle s, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        auto& from = *static_cast<source*> (s);
        const char* uri = from.h.urids.unmap (key);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The size counts the terminating NUL, so "abc" is given as 4 bytes.
        if (uri != nullptr && endswith (uri, ":StateString"))
        {
            *size = from.text.size() + 1;
            *type = from.h.id (LV2_ATOM__String);
            return from.text.c_str();
        }
        // Without the mark the key falls through to null, just as if it had never been saved.
        if (uri != nullptr && endswith (uri, ":PortUnits") && from.mark)
        {
            *size = sizeof (int32_t);
            *type = from.h.id (LV2_ATOM__Int);
            return &from.one;
        }
        return nullptr;
    };
    if (state->restore (lilv_instance_get_handle (handle), retrieve, &given, 0, h.features.data()) != LV2_STATE_SUCCESS)
        throw std::runtime_error ("failed to restore its state");
}

void instance::restorepreset (const std::string& preseturi)
{
    LilvNode* preset = lilv_new_uri (h.world, preseturi.c_str());
    // The preset's own data has to be loaded into the world before a state can be built from it.
    lilv_world_load_resource (h.world, preset);
    LilvState* state = lilv_state_new_from_world (h.world, &h.map, preset);
    lilv_node_free (preset);
    if (state == nullptr)
        throw std::runtime_error ("no preset " + preseturi);
    // The preset's port values go to the ports, as a host's preset menu moves its controls (hosts take floats only).
    const auto setport = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
        auto& into = *static_cast<instance*> (self);
        if (size == sizeof (float) && type == into.h.id (LV2_ATOM__Float))
            into.set ({ { symbol, *static_cast<const float*> (value) } });
    };
    // Passing both the handle and setport restores the two halves of a preset: properties through
    // the plug-in's state interface, port values through set() with its range check.
    lilv_state_restore (state, handle, setport, this, 0, h.features.data());
    lilv_state_free (state);
}

// The first dot ends the byte count; later dots are digits of value 0. In "1.AA" each A is 1, so
// the first sets bit 0 and the second bit 6, giving the byte 65.
std::string juce64decode (const std::string& text)
{
    static const std::string digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == 0 || dot == std::string::npos)
        throw std::runtime_error ("saved a state that is not a JUCE memory block");
    std::string bytes (std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        // Characters outside the alphabet are skipped without using up bits. Bits beyond the byte
        // count are dropped, as two digits carry 12 bits for a single byte, and bytes the digits
        // do not reach stay zero.
        const auto digit = digits.find (text[i]);
        for (size_t b = 0; digit != std::string::npos && b < 6; ++b, ++bit)
            if ((digit >> b & 1) != 0 && bit / 8 < bytes.size())
                bytes[bit / 8] = (char) (bytes[bit / 8] | 1 << bit % 8);
    }
    return bytes;
}
} // namespace lv2host
