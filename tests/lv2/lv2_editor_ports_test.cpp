// The LV2 build's editor tells the host's ports what the plug-in changed itself (a loaded state and a random draw
// here; the editor's knobs, menus and glides alike): on the host's idle calls, each changed parameter is written to
// its port once, with the plug-in's value, nothing the host changed itself comes back, and the randomize button's
// port is set back off after a press. Needs an X display (xvfb-run).
#include "lv2host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

// Last: its macros would rewrite names in the headers above.
#include <X11/Xlib.h>

namespace
{
constexpr int rate = 48000, block = 512;
const std::string uri = TWNDL_LV2_URI;

struct written
{
    std::map<uint32_t, std::vector<float>> ports;
    static void write (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<written*> (self)->ports[port].push_back (*static_cast<const float*> (data));
    }
};
} // namespace

TEST (lv2editor, writes_the_plugins_own_changes_to_the_hosts_ports)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display";
    const Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 600, 0, 0, 0);
    XMapWindow (display, parent);
    // A host's toolkit has made these exist before any plug-in runs; JUCE only looks them up when it starts.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);
    XFlush (display);

    lv2host::host h { rate, block };
    const LilvPlugin* plugin = h.plugin (uri);
    ASSERT_NE (plugin, nullptr) << uri << " is not on LV2_PATH";

    // A state to load: time 393.75 ms (the knob at 0.25) and feedback 70 %, saved by another instance whose ports
    // said so.
    std::string saved;
    {
        lv2host::instance before (h, plugin, { { "time", 393.75f }, { "feedback", 70.0f } });
        std::vector<float> silence (block, 0.0f);
        before.process (silence.data(), silence.data());
        saved = before.savedstring();
    }

    lv2host::instance delay (h, plugin, { { "wet", 90.0f } });
    std::vector<float> silence (block, 0.0f);
    delay.process (silence.data(), silence.data());


    const LilvNode* library = lilv_plugin_get_library_uri (plugin);
    char* path = lilv_file_uri_parse (lilv_node_as_uri (library), nullptr);
    void* so = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    lilv_free (path);
    ASSERT_NE (so, nullptr) << dlerror();
    const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (so, "lv2ui_descriptor"));
    ASSERT_NE (entry, nullptr);
    const LV2UI_Descriptor* ui = entry (0);
    ASSERT_NE (ui, nullptr);

    const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, delay.lv2handle() };
    const LV2_Feature window { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    std::vector<const LV2_Feature*> features (h.features.begin(), h.features.end());
    features.insert (features.end() - 1, { &access, &window });
    written host;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle editor = ui->instantiate (ui, uri.c_str(), "", written::write, &host, &widget, features.data());
    ASSERT_NE (editor, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    const auto cycle = [&] {
        delay.process (silence.data(), silence.data());
        idle->idle (editor);
    };
    for (int i = 0; i < 10; ++i)
        cycle();
    EXPECT_TRUE (host.ports.empty()) << "the editor wrote values nobody changed, port " << host.ports.begin()->first;

    delay.restorestring (saved);
    for (int i = 0; i < 10; ++i)
        cycle();
    const auto port = [&] (const char* symbol) {
        LilvNode* name = lilv_new_string (h.world, symbol);
        const auto index = lilv_port_get_index (plugin, lilv_plugin_get_port_by_symbol (plugin, name));
        lilv_node_free (name);
        return index;
    };
    EXPECT_EQ (host.ports[port ("time")], std::vector<float> { 393.75f });
    EXPECT_EQ (host.ports[port ("feedback")], std::vector<float> { 70.0f });
    EXPECT_EQ (host.ports[port ("wet")], std::vector<float> { 40.0f }) << "the loaded state's wet, once";

    // The randomize button pressed in the host's controls: the plug-in draws, and the button's port goes back off.
    delay.set ({ { "randomize", 1.0f } });
    // The draw runs on the plug-in's timer, within a few of its ticks.
    for (int i = 0; i < 400 && host.ports[port ("time")].size() < 2; ++i)
    {
        cycle();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_EQ (host.ports[port ("randomize")], std::vector<float> { 0.0f });
    EXPECT_GE (host.ports[port ("time")].size(), 2u) << "the draw moved the time control";

    ui->cleanup (editor);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
