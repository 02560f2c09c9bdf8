#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <lv2/atom/forge.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A small LV2 host on liblilv: a world with the features an ordinary host gives (URID map and unmap, options with
// the block length and rate, bounded block lengths), and stereo instances with every port connected. Used by the
// benchmark against other LV2 plug-ins and by the tests of the LV2 build.
namespace lv2host
{
// One URID table for every plug-in in the process, as a host has. A deque keeps unmapped strings where they are.
class uridtable
{
public:
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID id) const;

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris;
};

// The world, the URIDs and the features every instance gets.
struct host
{
    host (int rate, int blocklength);
    ~host();
    host (const host&) = delete;
    host& operator= (const host&) = delete;

    LV2_URID id (const std::string& uri) { return urids.map (uri.c_str()); }
    bool provides (const char* uri) const;
    // The plug-in with this URI, or null.
    const LilvPlugin* plugin (const std::string& uri);

    LilvWorld* world = lilv_world_new();
    uridtable urids;
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;
    const int32_t blocklength;
    const float samplerate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featurelist;
    std::vector<const LV2_Feature*> features;

    std::vector<LilvNode*> nodes;
    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri)); }
    LilvNode* const audio;
    LilvNode* const control;
    LilvNode* const atom;
    LilvNode* const input;
    LilvNode* const optional;
    LilvNode* const writable;
};

using settings = std::vector<std::pair<std::string, float>>;

// One activated instance with every port connected: stereo in and out, control ports at their defaults or the
// given settings (by port symbol), and atom ports that get an empty sequence every block.
class instance
{
public:
    static constexpr size_t atomcapacity = 65536;

    instance (host& h, const LilvPlugin* plugin, const settings& controls = {});
    ~instance();
    instance (const instance&) = delete;
    instance& operator= (const instance&) = delete;

    // One block of the host's length from the two input channels into `out`.
    void process (const float* left, const float* right);

    // Control ports (by symbol) set to new values for the next block, and what one holds.
    void set (const settings& controls);
    float control (const std::string& symbol) const;
    // A value straight into a control port, range or not, as a careless host might.
    void setunchecked (const std::string& symbol, float value);

    // Events of the host's own for the next block, on the plug-in's atom input: `write` forges them (frame times
    // and atoms) into the sequence, which has the whole port buffer to fill.
    void queue (std::function<void (LV2_Atom_Forge&)> write);

    // The plug-in's saved state as the one string property JUCE's wrapper stores (and whether the bridge marked
    // its ports as holding numbers in their units), and that string given back to it through its state interface,
    // with or without the mark, as a host restoring a session does.
    std::string savedstring (bool* unitsmark = nullptr);
    void restorestring (const std::string& text, bool unitsmark = true);
    // A preset of the plug-in's bundle (by its URI) restored through lilv, with its port values, as a host's preset
    // menu does.
    void restorepreset (const std::string& preseturi);

    // The instance itself, for an editor given instance access.
    LV2_Handle lv2handle() const;

    std::array<std::vector<float>, 2> out;

private:
    uint32_t portindex (const std::string& symbol) const;

    host& h;
    const LilvPlugin* described;
    LilvInstance* handle = nullptr;
    const LV2_URID sequencetype, chunktype;
    std::vector<float> controls, mins, maxs;
    std::vector<uint32_t> audioins, audioouts;
    std::function<void (LV2_Atom_Forge&)> queued;
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> atomins, atomouts;
};

// The bytes of a JUCE memory block's text ("<byte count>.<digits>", six-bit digits from its own alphabet, least
// significant bit first): what JUCE's LV2 wrapper saves as the plug-in's state.
std::string juce64decode (const std::string& text);
} // namespace lv2host
