// The editor of TWNDL.clap embedded in a host window, on an X11 display (the test runs under Xvfb).
#include "claphost.h"

#include <clap/ext/gui.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
int childcount (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return -1;
    if (children != nullptr)
        XFree (children);
    return (int) count;
}
} // namespace

TEST (clapgui, embedded_editor_lives_and_dies_in_the_host_window)
{
    // As hosts do, X errors are noted rather than ending the process: on a bare Xvfb without a window manager,
    // window-manager properties the editor's window asks about do not exist.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";
    const Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    std::string error;
    auto m = claphost::module::load (TWNDL_CLAP_PATH, error);
    ASSERT_NE (m, nullptr) << error;
    {
        claphost::instance p (*m, "com.fernlight.TWNDL", error);
        ASSERT_TRUE (p.ok()) << error;
        const auto* gui = p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
        EXPECT_TRUE (gui->is_api_supported (p.raw(), CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->is_api_supported (p.raw(), CLAP_WINDOW_API_X11, true)) << "embedded, not floating";
        EXPECT_FALSE (gui->is_api_supported (p.raw(), CLAP_WINDOW_API_WAYLAND, false));
        const char* api = nullptr;
        bool floating = true;
        ASSERT_TRUE (gui->get_preferred_api (p.raw(), &api, &floating));
        EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
        EXPECT_FALSE (floating);

        ASSERT_TRUE (gui->create (p.raw(), CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (gui->set_scale (p.raw(), 1.0));
        EXPECT_FALSE (gui->can_resize (p.raw()));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (p.raw(), &w, &h));
        EXPECT_GT (w, 0u);
        EXPECT_GT (h, 0u);

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (gui->set_parent (p.raw(), &window));
        EXPECT_TRUE (gui->show (p.raw()));
        p.pump (300);
        XSync (display, False);
        EXPECT_EQ (childcount (display, parent), 1) << "the editor's window is a child of the host's";
        EXPECT_FALSE (p.watchedfds.empty()) << "JUCE's event loop runs on the host's descriptors";

        EXPECT_TRUE (gui->hide (p.raw()));
        p.pump (100);
        gui->destroy (p.raw());
        p.pump (100);
        XSync (display, False);
        EXPECT_EQ (childcount (display, parent), 0) << "destroying the editor takes its window away";
    }
    m.reset();
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
