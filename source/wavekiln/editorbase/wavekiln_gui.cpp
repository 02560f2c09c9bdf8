#include "wavekiln/editorbase/wavekiln_gui.h"

#include "wavekiln/editorbase/wavekiln_x11.h"

#include <algorithm>
#include <cmath>

using namespace juce::gl;

wavekiln_gui::wavekiln_gui (juce::Component* editorcomponent, wavekiln_dsp* processor)
    : dsp (processor), component (editorcomponent)
{
    report_shader_error = [this] (const juce::String& title, const juce::String& log) {
        const auto message = log + "\n\nPlease mail me this info along with your graphics card and os details at "
                             + support_email + ". THANKS!";
        juce::MessageManager::callAsync ([title, message] {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK!");
        });
    };
}

wavekiln_gui::~wavekiln_gui() = default;

std::shared_ptr<juce::OpenGLShaderProgram> wavekiln_gui::add_shader (const juce::String& vertex, const juce::String& fragment)
{
    auto program = std::make_shared<juce::OpenGLShaderProgram> (context);
    wavekiln_program::compile (*program, vertex, fragment, report_shader_error);
    shaders.push_back (program);
    return program;
}

void wavekiln_gui::add_texture (juce::OpenGLTexture* texture, const char* data, int size, int min_filter, int mag_filter,
                                int wrap_s, int wrap_t)
{
    // An image that does not decode leaves the texture empty (and what samples it black) instead of stopping the
    // program.
    if (const auto image = juce::ImageCache::getFromMemory (data, size); image.isValid())
        texture->loadImage (image);
    texture->bind();
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
    textures.push_back (texture);
}

void wavekiln_gui::add_frame_buffer (juce::OpenGLFrameBuffer* buffer, int bufferwidth, int bufferheight, bool scale_width,
                                     bool scale_height, int min_filter, int mag_filter, int wrap_s, int wrap_t)
{
    frame_buffers.push_back ({ buffer, bufferwidth, bufferheight, scale_width, scale_height, min_filter, mag_filter,
                               wrap_s, wrap_t });
}

void wavekiln_gui::draw_close()
{
    for (auto* texture : textures)
        texture->release();
    for (auto& program : shaders)
        wavekiln_program::release (*program);
    const std::lock_guard<std::mutex> guard (fontlock);
    for (auto* f : fonts)
        f->release();
    for (auto& entry : frame_buffers)
        entry.buffer->release();
    glDeleteBuffers (1, &array_buffer);
    array_buffer = 0;
    square_buffer = 0;
    // A context made again registers everything afresh and builds its buffers again, whatever the density; the
    // lists do not grow with every reopening.
    textures.clear();
    shaders.clear();
    fonts.clear();
    frame_buffers.clear();
    frame_buffers_ready = false;
}

void wavekiln_gui::add_font (cool_font* f)
{
    const std::lock_guard<std::mutex> guard (fontlock);
    if (std::find (fonts.begin(), fonts.end(), f) == fonts.end())
        fonts.push_back (f);
}

void wavekiln_gui::init_gui()
{
    // None stored yet, or one no scale list could hold (zero, negative, not a number, a text that was none): the
    // default, which is stored again in its place. A window sized by such a value would have no pixels at all, and
    // no menu to mend it.
    if (! wavekiln_scales::offerable (dsp->ui_scale.load()))
        dsp->set_ui_scale (default_scale);
    const auto stored = (float) dsp->ui_scale.load();
    dpi = stored;
    ui_scales.replace ({ stored }, 0, stored);
    read_display();
    size_window (stored);

    component->setOpaque (true);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // Every pixel comes from the renderer, and the editor has no child components: with component painting the
    // context would take the message thread's lock for every frame (and upload an empty image), which holds a host's
    // UI thread for as long as a frame takes to draw.
    context.setComponentPaintingEnabled (false);
    context.setRenderer (this);
    context.attachTo (*component);
    startTimer (tick_ms);
}

void wavekiln_gui::draw_begin()
{
    frame_start = juce::Time::getMillisecondCounterHiRes();
    const double renderscale = context.getRenderingScale();
    if (renderscale != (double) last_render_scale.load())
    {
        last_render_scale = (float) renderscale;
        if (scalable)
            rebuild_scales (renderscale);
        scale_changed = true;
    }

    // A host may scale the whole editor (JUCE's setScaleFactor, from the LV2 and VST3 wrappers): the viewport JUCE
    // set for the frame includes that transform and the rendering scale does not. The buffers follow what the
    // viewport really is, so the passes fill the window instead of magnifying its corner.
    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const float logical = (float) window_width.load() * last_render_scale.load();
    const float hostfactor = logical > 0.0f && std::abs ((float) viewport[2] / logical - 1.0f) > 0.01f
                                 ? (float) viewport[2] / logical
                                 : 1.0f;
    const float density = (scalable ? last_render_scale.load() * ui_scales.current() : last_render_scale.load()) * hostfactor;
    dpi = density;
    if (density != last_dpi.load() || ! frame_buffers_ready.load())
    {
        const bool rebuilding = frame_buffers_ready.load();
        for (auto& entry : frame_buffers)
        {
            if (rebuilding && ! entry.scale_width && ! entry.scale_height)
                continue;
            if (rebuilding)
                entry.buffer->release();
            const float fw = entry.scale_width ? density : 1.0f;
            const float fh = entry.scale_height ? density : 1.0f;
            entry.buffer->initialise (context, (int) ((float) entry.width * fw), (int) ((float) entry.height * fh));
            glBindTexture (GL_TEXTURE_2D, entry.buffer->getTextureID());
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, entry.min_filter);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, entry.mag_filter);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, entry.wrap_s);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, entry.wrap_t);
            entry.buffer->clear (juce::Colours::black);
        }
        frame_buffers_ready = true;
    }
    last_dpi = density;

    glEnable (GL_BLEND);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_LINE_SMOOTH);
    glBindBuffer (GL_ARRAY_BUFFER, array_buffer);
    // The square never changes: loaded once per buffer, not every frame (a new store for a buffer the last frame
    // drew from can make the driver wait for that frame).
    if (square_buffer != array_buffer)
    {
        glBufferData (GL_ARRAY_BUFFER, sizeof (square), square, GL_STATIC_DRAW);
        square_buffer = array_buffer;
    }
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ++frames;
}

void wavekiln_gui::draw_end()
{
    // The frame is finished here, on the render thread alone: the swap that follows holds the display's lock, which
    // the host's UI thread needs for its own events, and with a software renderer it would otherwise wait there for
    // the whole frame to be drawn.
    glFinish();
    // Smoothed over a few frames, so that one slow frame (a busy moment of the machine) does not halve the rate.
    const double took = juce::Time::getMillisecondCounterHiRes() - frame_start;
    frame_cost = (float) (0.75 * (double) frame_cost.load() + 0.25 * took);

    std::function<void (juce::Image)> receiver;
    {
        const std::lock_guard<std::mutex> guard (snapshotlock);
        receiver.swap (snapshotreceiver);
    }
    if (! receiver)
        return;

    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    std::vector<juce::uint8> rgba ((size_t) (w * h * 4));
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (viewport[0], viewport[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    // GL's rows run bottom-up.
    juce::Image picture (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto* p = &rgba[(size_t) (((h - 1 - y) * w + x) * 4)];
            picture.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
        }
    receiver (picture);
}

void wavekiln_gui::request_snapshot (std::function<void (juce::Image)> receiver)
{
    const std::lock_guard<std::mutex> guard (snapshotlock);
    snapshotreceiver = std::move (receiver);
}

void wavekiln_gui::tick()
{
    // Only while the editor has a window of its own: taken off the screen, its old window's last events can still
    // wait in the display's queue naming a window object JUCE has deleted, and JUCE's loop sees to the queue then.
    if (component->getPeer() != nullptr)
        wavekiln_x11::run_queue();
    read_display();
    if (show_banner)
        banner_pos = (float) std::fmod ((double) banner_pos.load() + 0.0005, 1.0);
    if (! context.isAttached())
        return;
    // A picture left alone costs nothing: a frame is asked for only when it would differ from the last one, and
    // only then is the X server asked whether the window can be seen (several round trips, which on a busy machine
    // keep the host's thread waiting for the server to run). Out of sight, the slower timer looks every tick.
    const bool lookingagain = getTimerInterval() == unseen_tick_ms;
    long step = drawn_banner_step;
    if (! lookingagain)
    {
        if (++ticks_since_frame < ticks_per_frame (frame_cost.load(), (float) getTimerInterval()))
            return;
        const bool changing = picture_changing();
        step = banner_step();
        bool waiting = false;
        {
            const std::lock_guard<std::mutex> guard (snapshotlock);
            waiting = (bool) snapshotreceiver;
        }
        if (! changing && ! waiting && ! was_unseen && step == drawn_banner_step && frames.load() > 0)
            return;
    }
    // No frames for a window nobody can see: hidden, minimised, or in a host window the host has hidden.
    auto* peer = component->getPeer();
    if (peer != nullptr && (seen == nullptr || seen->window() != (unsigned long) peer->getNativeHandle()))
        seen = std::make_unique<wavekiln_x11::visibility> (*peer);
    if (peer == nullptr || ! component->isShowing() || ! seen->viewable())
    {
        // Nobody to draw for: look again a few times a second rather than thirty, so a hidden editor leaves the
        // host's threads asleep.
        if (! lookingagain)
            startTimer (unseen_tick_ms);
        was_unseen = true;
        return;
    }
    if (lookingagain)
    {
        // In sight again: the next tick draws (was_unseen asks for it).
        startTimer (tick_ms);
        return;
    }
    was_unseen = false;
    drawn_banner_step = step;
    ticks_since_frame = 0;
    context.triggerRepaint();
}

int wavekiln_gui::ticks_per_frame (float cost, float tickms)
{
    // A software renderer spreads each frame over the machine's cores: a frame that takes a tenth of the tick keeps
    // about a fifth of a core busy at a frame every tick. A GPU draws one in a small part of that and keeps every tick.
    if (! (cost > 0.09f * tickms))
        return 1;
    return cost > 0.25f * tickms ? 3 : 2;
}

void wavekiln_gui::shutdown()
{
    if (auto* tree = dsp->parameters())
        for (const auto& id : listened_ids)
            tree->removeParameterListener (id, this);
    stopTimer();
    seen.reset();
    context.detach();
}
