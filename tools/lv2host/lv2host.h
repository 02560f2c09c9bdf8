#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <deque>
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
// given settings (by port symbol), and atom ports that get an empty sequence, or the pending patch:Set messages
// (parameter URI and value), every block.
class instance
{
public:
    static constexpr size_t atomcapacity = 65536;

    instance (host& h, const LilvPlugin* plugin, const settings& controls = {}, const settings& patches = {});
    ~instance();
    instance (const instance&) = delete;
    instance& operator= (const instance&) = delete;

    // One block of the host's length from the two input channels into `out`. The block carries the patch:Set
    // messages pending since the last one.
    void process (const float* left, const float* right);

    // Parameter changes for the next block, as patch:Set messages.
    void send (const settings& patches);

    // The plug-in's saved state as the one string property it stores (JUCE's wrapper stores a single string), and
    // that string given back to it through its state interface, as a host restoring a session does.
    std::string savedstring();
    void restorestring (const std::string& text);
    // A preset of the plug-in's bundle (by its URI) restored through lilv, as a host's preset menu does.
    void restorepreset (const std::string& preseturi);

    // The values of the plug-in's parameters (URI to value) it has announced on its output port so far.
    std::unordered_map<std::string, float> announced;

    std::array<std::vector<float>, 2> out;

private:
    void forgepending();
    void readannouncements();

    host& h;
    LilvInstance* handle = nullptr;
    const LV2_URID sequencetype, chunktype;
    std::vector<float> controls;
    std::vector<uint32_t> audioins, audioouts;
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> atomins, atomouts;
    std::vector<std::pair<LV2_URID, float>> pending;
};
} // namespace lv2host
