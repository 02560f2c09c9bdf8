// The editor of TWNDL.clap embedded in a host window, on an X11 display (the test runs under Xvfb).
#include "claphost.h"

#include <clap/ext/gui.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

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

// A host's window on the X display, with the module loaded. As hosts do, X errors are noted rather than ending the
// process: on a bare Xvfb without a window manager, window-manager properties the editor's window asks about do not
// exist.
struct hostwindow : testing::Test
{
    void SetUp() override
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1100, 1000, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        std::string error;
        m = claphost::module::load (TWNDL_CLAP_PATH, error);
        ASSERT_NE (m, nullptr) << error;
    }

    void TearDown() override
    {
        m.reset();
        if (display == nullptr)
            return;
        XDestroyWindow (display, parent);
        XCloseDisplay (display);
    }

    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<claphost::module> m;
};
} // namespace

TEST_F (hostwindow, embedded_editor_lives_and_dies_in_the_host_window)
{
    std::string error;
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

        // A host asks how the editor may be resized, and what size fits a proposal: not at all, and its own.
        clap_gui_resize_hints_t hints { true, true, true, 3, 4 };
        ASSERT_TRUE (gui->get_resize_hints (p.raw(), &hints));
        EXPECT_FALSE (hints.can_resize_horizontally || hints.can_resize_vertically || hints.preserve_aspect_ratio);
        uint32_t aw = 2000, ah = 100;
        ASSERT_TRUE (gui->adjust_size (p.raw(), &aw, &ah));
        EXPECT_EQ (aw, w);
        EXPECT_EQ (ah, h);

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
}

TEST_F (hostwindow, a_knob_dragged_with_the_mouse_reaches_the_host_as_a_gesture)
{
    // The pointer itself, through the X server: moved over the feedback knob, pressed, dragged up and released.
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (display, &event, &error, &major, &minor)) << "the X server has no XTEST";
    std::string message;
    {
        claphost::instance p (*m, "com.fernlight.TWNDL", message);
        ASSERT_TRUE (p.ok()) << message;
        const auto* gui = p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_TRUE (gui->create (p.raw(), CLAP_WINDOW_API_X11, false));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (p.raw(), &w, &h));
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (gui->set_parent (p.raw(), &window));
        ASSERT_TRUE (gui->show (p.raw()));
        p.pump (800); // the editor acts on the pointer once it has drawn a frame

        // The feedback knob's centre, design pixels times the editor's scale, from the editor window's corner.
        const double scale = w / 507.0;
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, parent, &root, &up, &children, &count);
        ASSERT_EQ (count, 1u);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, children[0], root, (int) (302.6 * scale), (int) (289.8 * scale), &x, &y, &child);
        XFree (children);

        const auto moveto = [&] (int px, int py) {
            XTestFakeMotionEvent (display, -1, px, py, 0);
            XSync (display, False);
            p.pump (30);
        };
        moveto (x, y);
        XTestFakeButtonEvent (display, 1, True, 0);
        XSync (display, False);
        p.pump (50);
        for (int step = 1; step <= 8; ++step)
            moveto (x, y - 5 * step);
        XTestFakeButtonEvent (display, 1, False, 0);
        XSync (display, False);
        p.pump (200);

        p.outputvalues.clear();
        p.flush ({});
        const auto feedback = claphost::hashedid ("feedback");
        std::vector<uint16_t> types;
        for (const auto& g : p.outputgestures)
            if (g.param_id == feedback)
                types.push_back (g.header.type);
        EXPECT_EQ (types, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_END }));
        double value = 0.0;
        ASSERT_TRUE (p.value (feedback, value));
        EXPECT_GT (value, 0.6) << "the drag raised the feedback from its default 0.5";

        gui->destroy (p.raw());
        p.pump (100);
    }
}
