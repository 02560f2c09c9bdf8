// The OpenGL framework on its own: the scales offered, the window size and banner they give, shader errors, and
// what closing a context gives back. Runs on an X display (Xvfb with Mesa in the test suite).
#include "editorview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

// After JUCE's headers: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

using namespace juce::gl;

namespace
{
// The smallest editor the framework allows: it draws nothing, and its context callbacks are the test's.
struct tinyeditor : juce::Component, wavekiln_gui
{
    tinyeditor (TWNDLAudioProcessor& p, bool banner, std::function<void (tinyeditor&)> created = {})
        : wavekiln_gui (this, &p), oncreated (std::move (created))
    {
        editorview::tolerate_x_errors();
        width = 507;
        height = 465;
        show_banner = banner;
    }
    ~tinyeditor() override { shutdown(); }

    void newOpenGLContextCreated() override
    {
        if (oncreated)
            oncreated (*this);
        glGenBuffers (1, &array_buffer);
        ++contexts;
    }
    void renderOpenGL() override { ++renders; }
    void openGLContextClosing() override { draw_close(); }
    void parameterChanged (const juce::String&, float) override {}
    void timerCallback() override
    {
        if (scale_changed.load())
            update_scale();
        tick();
    }

    std::function<void (tinyeditor&)> oncreated;
    std::atomic<int> contexts { 0 }, renders { 0 };
};

void settle (const std::function<bool()>& done, int timeout = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        editorview::pump (5);
}
} // namespace

TEST (framework, scales_that_fit_the_display)
{
    struct scalecase
    {
        const char* what;
        double renderscale, userwidth, userheight, stored;
        std::vector<float> scales;
        size_t chosen;
    };
    const scalecase cases[] = {
        { "a 1280 x 1024 display", 1.0, 1280, 1024, 1.0, { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f }, 0 },
        { "a display of density 2", 2.0, 1280, 1024, 1.0,
          { 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f }, 4 },
        { "two entries as near: the larger", 1.0, 1280, 1024, 1.125, { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f }, 1 },
        { "a huge display stops at ten", 1.0, 100000, 100000, 9.9,
          { 1, 1.25f, 1.5f, 1.75f, 2, 2.5f, 3, 3.5f, 4, 4.75f, 5.5f, 6.25f, 7, 7.75f, 8.5f, 9.25f, 10 }, 16 },
        { "a display too small for any", 1.0, 400, 300, 1.0, {}, 0 },
    };
    for (const auto& c : cases)
    {
        const auto o = wavekiln_scales::candidates (c.renderscale, c.userwidth, c.userheight, 507, 486, c.stored, 0.25);
        EXPECT_EQ (o.scales, c.scales) << c.what;
        EXPECT_EQ (o.chosen, c.chosen) << c.what;
    }

    // A list is never left empty: the smallest scale stays when none fits.
    wavekiln_scales list;
    list.replace ({}, 3, 0.5f);
    EXPECT_EQ (list.all(), std::vector<float> { 0.5f });
    EXPECT_EQ (list.current(), 0.5f);
    EXPECT_FALSE (list.choose (1));
}

TEST (framework, window_and_banner_follow_the_scale)
{
    struct sizecase
    {
        double scale;
        bool banner;
        int w, h, strip;
    };
    const sizecase cases[] = {
        { 1.0, true, 507, 486, 21 }, { 1.5, true, 760, 729, 31 }, { 2.0, true, 1014, 972, 42 },
        { 1.0, false, 507, 465, 0 }, { 1.5, false, 760, 697, 0 }, { 2.0, false, 1014, 930, 0 },
    };
    for (const auto& c : cases)
    {
        TWNDLAudioProcessor p;
        p.ui_scale = c.scale;
        tinyeditor e (p, c.banner);
        e.init_gui();
        EXPECT_EQ (e.getWidth(), c.w) << c.scale;
        EXPECT_EQ (e.getHeight(), c.h) << c.scale;
        EXPECT_FLOAT_EQ (e.banner.load(), (float) c.strip / (float) c.h) << c.scale;
    }

    // With nothing stored, the default scale is stored for every later editor.
    TWNDLAudioProcessor p;
    p.ui_scale = -1.0;
    tinyeditor e (p, true);
    e.init_gui();
    EXPECT_EQ (p.ui_scale.load(), 1.0);
    EXPECT_EQ (e.getWidth(), 507);
}

TEST (framework, a_failing_shader_is_reported_once_per_stage)
{
    TWNDLAudioProcessor p;
    p.ui_scale = 1.0;
    std::vector<juce::String> titles;
    std::atomic<bool> compiled { false };
    tinyeditor e (p, false, [&] (tinyeditor& self) {
        self.report_shader_error = [&] (const juce::String& title, const juce::String& log) {
            titles.push_back (title);
            EXPECT_FALSE (log.isEmpty());
        };
        self.add_shader ("#version 150 core\nvoid main(){ this is not glsl }", "#version 150 core\nout vec4 c;\nvoid main(){ c = nope; }");
        self.add_shader ("#version 150 core\nin vec2 aPos;\nvoid main(){ gl_Position = vec4(aPos,0,1); }",
                         "#version 150 core\nout vec4 c;\nvoid main(){ c = vec4(1); }");
        compiled = true;
    });
    e.init_gui();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    settle ([&] { return compiled.load(); });
    e.removeFromDesktop();
    ASSERT_TRUE (compiled.load()) << "no OpenGL context: run on a display with OpenGL 3.2";
    EXPECT_EQ (titles, (std::vector<juce::String> { "Vertex shader error", "Fragment shader error" }));
}

TEST (framework, closing_gives_everything_back_even_before_a_frame)
{
    TWNDLAudioProcessor p;
    p.ui_scale = 1.0;
    juce::OpenGLTexture texture;
    juce::OpenGLFrameBuffer buffer;
    std::atomic<GLuint> textureid { 0 };
    tinyeditor e (p, true, [&] (tinyeditor& self) {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        self.add_texture (&texture, (const char*) png.getData(), (int) png.getDataSize(), GL_LINEAR, GL_LINEAR,
                          GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        self.add_frame_buffer (&buffer, 507, 465, true, true, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        self.add_banner();
        textureid = texture.getTextureID();
    });
    e.init_gui();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    settle ([&] { return e.contexts.load() > 0; });
    ASSERT_EQ (e.contexts.load(), 1);
    EXPECT_NE (textureid.load(), 0u);
    EXPECT_EQ (e.shaders.size(), 1u) << "the banner's program";

    // This editor's frames never call draw_begin, so its frame buffer was never built when the context closes.
    e.context.detach();
    EXPECT_EQ (texture.getTextureID(), 0u);
    EXPECT_EQ (e.banner_texture.getTextureID(), 0u);
    EXPECT_FALSE (buffer.isValid());
    EXPECT_EQ (e.array_buffer, 0u);
    EXPECT_TRUE (e.textures.empty() && e.shaders.empty() && e.frame_buffers.empty());

    // A context made again registers everything afresh.
    e.context.attachTo (e);
    settle ([&] { return e.contexts.load() > 1; });
    EXPECT_EQ (e.contexts.load(), 2);
    EXPECT_EQ (e.textures.size(), 2u);
    EXPECT_EQ (e.frame_buffers.size(), 1u);
    e.removeFromDesktop();
}

TEST (framework, an_image_that_does_not_decode_leaves_its_texture_empty)
{
    TWNDLAudioProcessor p;
    p.ui_scale = 1.0;
    juce::OpenGLTexture texture;
    std::atomic<bool> added { false };
    tinyeditor e (p, false, [&] (tinyeditor& self) {
        // Not an image in any format JUCE reads (a PNG that is corrupt sends JUCE's decoder with Debian's libpng
        // into a crash of its own, before the framework sees the result).
        const char garbage[] = "not an image in any format";
        self.add_texture (&texture, garbage, (int) sizeof (garbage), GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE,
                          GL_CLAMP_TO_EDGE);
        added = true;
    });
    e.init_gui();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    settle ([&] { return e.renders.load() > 2; });
    ASSERT_TRUE (added.load()) << "no OpenGL context: run on a display with OpenGL 3.2";
    EXPECT_GT (e.renders.load(), 2) << "frames go on";
    EXPECT_EQ (texture.getTextureID(), 0u) << "the texture stays empty";
    EXPECT_EQ (e.textures.size(), 1u) << "and is released with the others";
    e.removeFromDesktop();
}

// Frames that cost a large share of the tick (software rendering) come every second or third tick, never rarer;
// cheap ones every tick.
TEST (framework, costly_frames_come_every_second_or_third_tick)
{
    const std::pair<float, int> cases[] = {
        { 0.0f, 1 }, { 1.0f, 1 }, { 2.9f, 1 }, { 3.1f, 2 }, { 8.25f, 2 }, { 8.5f, 3 }, { 120.0f, 3 },
        { std::numeric_limits<float>::quiet_NaN(), 1 },
    };
    for (const auto& [cost, every] : cases)
        EXPECT_EQ (wavekiln_gui::ticks_per_frame (cost, 33.0f), every) << cost << " ms a frame";
}

// A host hides an embedded editor by unmapping its own window, and a window manager minimises one by unmapping the
// frame around the host's: JUCE still counts the editor as showing, but nobody sees it, and it draws nothing until
// it can be seen again. Hidden through JUCE, or with the host's window destroyed under it, the same.
TEST (framework, an_editor_nobody_can_see_draws_no_frames)
{
    TWNDLAudioProcessor p;
    p.ui_scale = 1.0;
    tinyeditor e (p, false);
    e.init_gui();

    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto host = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 600, 0, 0, 0);
    XMapWindow (display, host);
    XSync (display, False);
    e.addToDesktop (0, (void*) host);
    e.setVisible (true);
    settle ([&] { return e.renders.load() > 3; });
    ASSERT_GT (e.renders.load(), 3) << "no frames: run on a display with OpenGL 3.2";

    // A frame asked for before the change may still come (late, on a busy machine); none after it.
    const auto nonecome = [&] (const char* what) {
        for (int settled = 0, last = -1; settled < 10 && e.renders.load() != last; ++settled)
        {
            last = e.renders.load();
            editorview::pump (300);
        }
        const int before = e.renders.load();
        editorview::pump (1000);
        EXPECT_EQ (e.renders.load(), before) << what;
    };
    XUnmapWindow (display, host);
    XSync (display, False);
    nonecome ("the host's window unmapped");
    EXPECT_TRUE (e.isShowing()) << "as JUCE sees it";
    EXPECT_EQ (e.getTimerInterval(), wavekiln_gui::unseen_tick_ms) << "and it looks again only a few times a second";

    XMapWindow (display, host);
    XSync (display, False);
    const int shown = e.renders.load();
    settle ([&] { return e.renders.load() > shown + 3; });
    EXPECT_GT (e.renders.load(), shown + 3) << "frames again once it can be seen";
    EXPECT_EQ (e.getTimerInterval(), wavekiln_gui::tick_ms);

    e.setVisible (false);
    nonecome ("hidden through JUCE");

    // A host that destroys its window, and the editor's inside it, without closing the editor.
    e.setVisible (true);
    const int again = e.renders.load();
    settle ([&] { return e.renders.load() > again + 3; });
    ASSERT_GT (e.renders.load(), again + 3);
    XDestroyWindow (display, host);
    XSync (display, False);
    nonecome ("the host's window destroyed");

    e.removeFromDesktop();
    XCloseDisplay (display);
}
