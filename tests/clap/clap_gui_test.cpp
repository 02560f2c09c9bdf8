// The editor of TWNDL.clap embedded in a host window, on an X11 display (the test runs under Xvfb).
#include "claphost.h"

#include <clap/ext/gui.h>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>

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

    // Opens the editor of `p` in the host's window and lets it draw its first frames; false if it could not.
    bool openeditor (claphost::instance& p)
    {
        const auto* gui = p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        if (gui == nullptr || ! gui->create (p.raw(), CLAP_WINDOW_API_X11, false) || ! gui->get_size (p.raw(), &width, &height))
            return false;
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        if (! gui->set_parent (p.raw(), &window) || ! gui->show (p.raw()))
            return false;
        p.pump (800); // the editor acts on the pointer once it has drawn a frame
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, parent, &root, &up, &children, &count);
        editor = count == 1 ? children[0] : 0;
        if (children != nullptr)
            XFree (children);
        return editor != 0;
    }

    // A point of the editor's design (507 pixels wide) on the screen.
    std::pair<int, int> onscreen (double x, double y) const
    {
        const double scale = width / 507.0;
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates (display, editor, DefaultRootWindow (display), (int) (x * scale), (int) (y * scale), &rx,
                               &ry, &child);
        return { rx, ry };
    }

    // The editor's pixels as the X server shows them, and how many of them lie within 0.1 of a colour.
    int pixelsof (uint32_t rgb) const
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, editor, &a);
        XImage* image = XGetImage (display, editor, 0, 0, (unsigned) a.width, (unsigned) a.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        int n = 0;
        const auto near = [] (unsigned long a, uint32_t b, int shift) {
            return std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) < 26;
        };
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
            {
                const unsigned long px = XGetPixel (image, x, y);
                n += near (px, rgb, 16) && near (px, rgb, 8) && near (px, rgb, 0) ? 1 : 0;
            }
        XDestroyImage (image);
        return n;
    }

    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<claphost::module> m;
    uint32_t width = 0, height = 0;
    Window editor = 0;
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
        EXPECT_FALSE (gui->set_scale (p.raw(), 2.0)) << "a scale the editor does not apply is refused";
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
        ASSERT_TRUE (openeditor (p));
        // The feedback knob's centre.
        const auto [x, y] = onscreen (302.6, 289.8);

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

        // And the host was asked, on its main thread, to read the values again, so that its own controls follow
        // (one host shows a gesture's events only in part); and no more once the editor is left alone.
        EXPECT_EQ (p.rescansoffmain.load(), 0);
        EXPECT_NE (std::find (p.rescans.begin(), p.rescans.end(), (uint32_t) CLAP_PARAM_RESCAN_VALUES), p.rescans.end());
        p.pump (300);
        const auto settled = p.rescans.size();
        p.pump (300);
        EXPECT_EQ (p.rescans.size(), settled);

        gui->destroy (p.raw());
        p.pump (100);
    }
}

namespace
{
// The windows on the screen that are mapped children of the root: the host's own, and any menu the editor opens.
int viewable (Display* display)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count);
    int shown = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
            ++shown;
    }
    if (children != nullptr)
        XFree (children);
    return shown;
}
} // namespace

TEST_F (hostwindow, every_gesture_takes_effect_at_once_whatever_loop_the_host_offers)
{
    // A host that watches the plug-in's descriptors (calling on_fd only when one is readable) and runs its timers,
    // and one that offers timers only. The pointer and keys go through the X server; every gesture must have taken
    // effect within 100 ms of its last event, twenty times over, however Xlib has queued the events.
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (display, &event, &error, &major, &minor)) << "the X server has no XTEST";
    const KeyCode escape = XKeysymToKeycode (display, XK_Escape);
    for (const claphost::offers loop : { claphost::offers { true, true }, claphost::offers { false, true } })
    {
        SCOPED_TRACE (loop.fds ? "descriptors and timers" : "timers only");
        std::string message;
        claphost::instance p (*m, "com.fernlight.TWNDL", message, loop);
        ASSERT_TRUE (p.ok()) << message;
        const auto* gui = p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_TRUE (openeditor (p));
        const auto [kx, ky] = onscreen (302.6, 289.8); // the feedback knob
        const auto [hx, hy] = onscreen (30.0, 350.0);  // the hold switch

        const auto send = [&] (auto&& fake) {
            fake();
            XSync (display, False);
        };
        const auto moveto = [&] (int x, int y) { send ([&] { XTestFakeMotionEvent (display, -1, x, y, 0); }); };
        const auto button = [&] (unsigned int b, bool down) { send ([&] { XTestFakeButtonEvent (display, b, down, 0); }); };
        const auto value = [&] (const char* id) {
            double v = 0.0;
            p.value (claphost::hashedid (id), v);
            return v;
        };
        // Runs the host's loop until `done` holds, for at most 100 ms: true if it came in time.
        const auto within = [&] (auto&& done) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (100);
            while (! done())
            {
                if (std::chrono::steady_clock::now() >= until)
                    return false;
                p.pump (1);
            }
            return true;
        };
        const int shown = viewable (display);

        int late[5] = {};
        for (int round = 0; round < 20; ++round)
        {
            // A drag up the feedback knob: four moves of eight pixels raise it 0.16.
            moveto (kx, ky);
            p.pump (20);
            const double before = value ("feedback");
            button (1, true);
            p.pump (10);
            for (int step = 1; step <= 4; ++step)
            {
                moveto (kx, ky - 8 * step);
                p.pump (5);
            }
            late[0] += ! within ([&] { return value ("feedback") >= before + 0.159; });
            button (1, false);
            p.pump (60);

            // A double-click resets it.
            moveto (kx, ky);
            p.pump (20);
            button (1, true);
            button (1, false);
            button (1, true);
            button (1, false);
            late[1] += ! within ([&] { return std::abs (value ("feedback") - 0.5) < 1e-6; });
            p.pump (400); // past the double-click time, so the next press is a click of its own

            // A wheel step turns it.
            button (4, true);
            button (4, false);
            late[2] += ! within ([&] { return value ("feedback") > 0.5 + 1e-3; });

            // A click on the hold switch toggles it.
            moveto (hx, hy);
            p.pump (20);
            const double held = value ("hold");
            button (1, true);
            button (1, false);
            late[3] += ! within ([&] { return value ("hold") != held; });

            // The right button opens the menu, Escape closes it.
            moveto (kx, ky);
            p.pump (20);
            button (3, true);
            button (3, false);
            const bool opened = within ([&] { return viewable (display) > shown; });
            send ([&] { XTestFakeKeyEvent (display, escape, True, 0); });
            send ([&] { XTestFakeKeyEvent (display, escape, False, 0); });
            const bool closed = within ([&] { return viewable (display) == shown; });
            late[4] += ! (opened && closed);
            if (! closed)
                p.pump (500);
        }
        EXPECT_EQ (late[0], 0) << "drags";
        EXPECT_EQ (late[1], 0) << "double-clicks";
        EXPECT_EQ (late[2], 0) << "wheel steps";
        EXPECT_EQ (late[3], 0) << "switch clicks";
        EXPECT_EQ (late[4], 0) << "menus opened and closed";

        gui->destroy (p.raw());
        p.pump (100);
    }
}

TEST_F (hostwindow, an_open_editor_leaves_the_host_main_thread_free)
{
    // The editor renders on its own thread; the host's main thread, which also runs the host's own interface, must
    // not wait on it. With the editor open and nothing happening, the host measures the time its main thread spends
    // inside the plug-in's loop callbacks.
    std::string message;
    claphost::instance p (*m, "com.fernlight.TWNDL", message);
    ASSERT_TRUE (p.ok()) << message;
    const auto* gui = p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_TRUE (openeditor (p));
    const auto measure = [&p] (const char* how) {
        p.secondsinside = 0.0;
        p.longestcallback = 0.0;
        p.callbackseconds.clear();
        constexpr double seconds = 5.0;
        p.pump ((int) (seconds * 1000.0));
        const double share = p.secondsinside / seconds;
        const auto slow = std::count_if (p.callbackseconds.begin(), p.callbackseconds.end(), [] (double s) { return s > 0.005; });
        std::printf ("%s: main thread inside the plug-in %.1f %% of %.0f s in %zu callbacks, %ld over 5 ms, longest %.2f ms\n",
                     how, 100.0 * share, seconds, p.callbackseconds.size(), (long) slow, 1000.0 * p.longestcallback);
        EXPECT_LT (share, 0.05) << how;
        // Callbacks over 5 ms are the exception: the tick asks the display nothing and sends it nothing unless
        // events came, so only JUCE's own handling of the display's events may wait for its lock while the GL
        // thread's swap holds it. A callback that waits for a frame to be drawn, as painting through JUCE's
        // components did, takes 30 ms and more, every frame.
        EXPECT_LE (slow, 2) << how;
        EXPECT_LT (p.longestcallback, 0.02) << how;
    };
    measure ("quiet");

    // The same with two processes beside it that keep both cores busy, as a large session or a build would.
    std::vector<pid_t> busy;
    for (int k = 0; k < 2; ++k)
        if (const pid_t child = fork(); child == 0)
        {
            // Gone with the test, however it ends, and after half a minute at the latest.
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            alarm (30);
            for (volatile unsigned long spin = 0;; spin = spin + 1)
            {
            }
        }
        else if (child > 0)
            busy.push_back (child);
    measure ("two busy processes beside it");
    for (const pid_t child : busy)
    {
        kill (child, SIGKILL);
        waitpid (child, nullptr, 0);
    }

    gui->destroy (p.raw());
    p.pump (100);
}

TEST_F (hostwindow, the_hosts_marks_appear_and_clear_in_the_editor)
{
    std::string error;
    claphost::instance p (*m, "com.fernlight.TWNDL", error);
    ASSERT_TRUE (p.ok()) << error;
    ASSERT_TRUE (openeditor (p));
    const auto* marks = p.extension<clap_plugin_param_indication_t> (CLAP_EXT_PARAM_INDICATION);
    ASSERT_NE (marks, nullptr);
    const clap_id feedback = claphost::hashedid ("feedback"), wet = claphost::hashedid ("wet");
    const clap_color_t magenta { 255, 255, 0, 255 }, cyan { 255, 0, 230, 230 };
    const uint32_t magentargb = 0xff00ff, cyanrgb = 0x00e6e6;
    ASSERT_EQ (pixelsof (magentargb), 0);

    // A controller mapped to feedback, automation recording on the mix: a dot each, in the host's colours.
    marks->set_mapping (p.raw(), feedback, true, &magenta, "K1", "Knob 1 of the controller");
    marks->set_automation (p.raw(), wet, CLAP_PARAM_INDICATION_AUTOMATION_RECORDING, &cyan);
    p.pump (300);
    XSync (display, False);
    const int mapped = pixelsof (magentargb), automated = pixelsof (cyanrgb);
    EXPECT_GT (mapped, 20);
    EXPECT_GT (automated, 20);

    // The automation stops recording and only lies there: its mark stays, in the colour the host gives now.
    const clap_color_t grey { 255, 128, 128, 128 };
    marks->set_automation (p.raw(), wet, CLAP_PARAM_INDICATION_AUTOMATION_PRESENT, &grey);
    p.pump (300);
    EXPECT_EQ (pixelsof (cyanrgb), 0);

    // The host clears both.
    marks->set_mapping (p.raw(), feedback, false, nullptr, nullptr, nullptr);
    marks->set_automation (p.raw(), wet, CLAP_PARAM_INDICATION_AUTOMATION_NONE, nullptr);
    p.pump (300);
    EXPECT_EQ (pixelsof (magentargb), 0);

    const auto* gui = p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    gui->destroy (p.raw());
    p.pump (100);
}

TEST_F (hostwindow, a_modulated_knob_shows_where_the_modulation_takes_it)
{
    std::string error;
    claphost::instance p (*m, "com.fernlight.TWNDL", error);
    ASSERT_TRUE (p.ok()) << error;
    p.flush ({ { 0, claphost::hashedid ("wet"), 0.0 }, { 0, claphost::hashedid ("feedback"), 0.5 } });
    ASSERT_TRUE (openeditor (p));
    ASSERT_TRUE (p.activate (48000, 256));
    // The feedback knob points straight up; a quarter of its range more puts the stroke at its right.
    const double scale = width / 507.0;
    const double cx = (0.508573 * 507.0 + 0.0963 * 465.0) * scale, cy = (0.719471 * 465.0 - 0.0963 * 465.0) * scale;
    const double r = 0.0963 * 465.0 * scale;
    // At 0.7 of the radius, 1.375 radians clockwise from straight up: the brightest of nine pixels around it.
    const auto lit = [&] {
        const int x = (int) std::lround (cx + 0.7 * r * std::sin (1.375)), y = (int) std::lround (cy - 0.7 * r * std::cos (1.375));
        XImage* image = XGetImage (display, editor, x - 1, y - 1, 3, 3, AllPlanes, ZPixmap);
        unsigned long brightest = 0;
        for (int i = 0; image != nullptr && i < 9; ++i)
            brightest = std::max (brightest, XGetPixel (image, i % 3, i / 3) & 0xff);
        if (image != nullptr)
            XDestroyImage (image);
        return brightest > 150;
    };
    std::vector<float> left (256), right (256);
    float* channels[] = { left.data(), right.data() };
    p.process (channels, 2, 256);
    p.pump (300);
    EXPECT_FALSE (lit());
    p.process (channels, 2, 256, { { 10, claphost::hashedid ("feedback"), 0.25, true } });
    p.pump (300);
    EXPECT_TRUE (lit()) << "the stroke where the modulation takes the knob";
    double value = 0.0;
    ASSERT_TRUE (p.value (claphost::hashedid ("feedback"), value));
    EXPECT_EQ (value, 0.5) << "the knob's value stays";
    p.process (channels, 2, 256, { { 10, claphost::hashedid ("feedback"), 0.0, true } });
    p.pump (300);
    EXPECT_FALSE (lit());
    p.deactivate();
    p.extension<clap_plugin_gui_t> (CLAP_EXT_GUI)->destroy (p.raw());
    p.pump (100);
}
