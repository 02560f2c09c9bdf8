#pragma once

#include "wavekiln/processorbase/wavekiln_dsp.h"
#include "wavekiln/editorbase/wavekiln_cool_font.h"
#include "wavekiln/editorbase/wavekiln_look_n_feel.h"
#include "wavekiln/editorbase/wavekiln_program.h"
#include "wavekiln/editorbase/wavekiln_scales.h"
#include "wavekiln/editorbase/wavekiln_x11.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One off-screen buffer the framework keeps: built at the first frame and again whenever the pixel density changes.
struct frame_buffer_plus
{
    juce::OpenGLFrameBuffer* buffer = nullptr;
    int width = 0, height = 0;            // design pixels
    bool scale_width = true, scale_height = true; // that dimension follows the density
    int min_filter = 0, mag_filter = 0, wrap_s = 0, wrap_t = 0;
};

// The framework base of an OpenGL plug-in editor: the context, every GL object the editor makes (released in one
// place when the context closes), the interface scales that fit the display, the window size, and the scrolling
// notice strip under the scene. The editor derives from its JUCE editor first and from this second, and supplies the
// renderer, listener and timer callbacks.
//
// Three threads meet here. The message thread builds the window, runs the timer and resizes; JUCE's GL thread creates
// the context, renders and closes it; the audio thread only reaches the editor through its parameter callback. Every
// value two of them share is atomic or, for the scale list, handed over whole under a lock.
class wavekiln_gui : public juce::OpenGLRenderer, public juce::AudioProcessorValueTreeState::Listener, public juce::Timer
{
public:
    wavekiln_gui (juce::Component* editorcomponent, wavekiln_dsp* processor);
    ~wavekiln_gui() override;

    // GL thread, from the editor's newOpenGLContextCreated.
    std::shared_ptr<juce::OpenGLShaderProgram> add_shader (const juce::String& vertex, const juce::String& fragment);
    void add_texture (juce::OpenGLTexture* texture, const char* data, int size, int min_filter, int mag_filter,
                      int wrap_s, int wrap_t);
    void add_frame_buffer (juce::OpenGLFrameBuffer* buffer, int bufferwidth, int bufferheight, bool scale_width,
                           bool scale_height, int min_filter, int mag_filter, int wrap_s, int wrap_t);
    // The notice strip's program and texture, when it is shown.
    void add_banner();
    // A font whose drawing area follows the window (once, however often the context is made).
    void add_font (cool_font* f);
    // GL thread, from the editor's openGLContextClosing: releases every GL object made through this class.
    void draw_close();

    // Message thread: the last step of the editor's constructor.
    void init_gui();
    // GL thread: the first step and the banner pass of every frame.
    void draw_begin();
    void draw_banner();
    // Message thread, from the editor's timer.
    void update_scale();
    // Runs the display's queued events, moves the banner and asks for a frame when one is due and can be seen.
    void tick();
    // Message thread: the first step of the editor's destructor.
    void shutdown();

    // Chooses entry k of the scale list for this and every later editor (the scale menu).
    void choose_scale (size_t k);

    // A picture of the window as the next frame leaves it, handed to `receiver` on the GL thread (tests and the
    // snapshot tool). Reading the pixels back is not part of a frame otherwise.
    void request_snapshot (std::function<void (juce::Image)> receiver);

    // Support address named in the shader error box.
    juce::String support_email;
    // Where a shader's compile error goes; by default an information box on the message thread.
    wavekiln_program::reporter report_shader_error;

    int width = 256, height = 256;
    bool show_banner = true;
    bool scalable = true;
    cool_font font;
    juce::OpenGLContext context;
    GLuint array_buffer = 0;
    float square[8] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };
    // The buffer the square was last loaded into (GL thread).
    GLuint square_buffer = 0;
    std::atomic<float> last_render_scale { -10.0f };
    std::atomic<float> last_dpi { -10.0f };
    std::atomic<float> dpi { -10.0f };
    float default_scale = 1.0f;
    wavekiln_scales ui_scales;
    float ui_scale_step = 0.25f;
    std::atomic<bool> scale_changed { false };
    std::atomic<float> banner { 0.0f };
    std::atomic<bool> frame_buffers_ready { false };
    wavekiln_look_n_feel* look_n_feel = nullptr;
    std::vector<juce::String> listened_ids;
    std::vector<juce::OpenGLTexture*> textures;
    std::vector<frame_buffer_plus> frame_buffers;
    std::vector<std::shared_ptr<juce::OpenGLShaderProgram>> shaders;
    // Added on the GL thread, resized from the message thread: only touched under `fontlock`.
    std::vector<cool_font*> fonts;
    std::mutex fontlock;
    wavekiln_dsp* dsp;
    juce::Component* component;
    std::atomic<float> banner_pos { 0.0f };
    juce::OpenGLTexture banner_texture;
    std::shared_ptr<juce::OpenGLShaderProgram> banner_shader;

    // Frames rendered so far (draw_begin counts them).
    std::atomic<int> frames { 0 };
    // What recent frames took on the GL thread, from the first pass to the finished picture, in milliseconds.
    std::atomic<float> frame_cost { 0.0f };

    // One frame every how many ticks: every tick while a frame takes under about a tenth of one, every second tick
    // up to a quarter, every third beyond (software rendering), so that drawing takes a bounded share of the machine.
    static int ticks_per_frame (float cost, float tickms);
    // The timer's period while the editor can be seen, and while it cannot.
    static constexpr int tick_ms = 33, unseen_tick_ms = 250;
    // Whether the window can be seen, for the peer it was made for.
    std::unique_ptr<wavekiln_x11::visibility> seen;
    // The window's size in logical pixels as the message thread last set it, for the GL thread.
    std::atomic<int> window_width { 0 }, window_height { 0 };

protected:
    // GL thread, at the end of the editor's renderOpenGL: hands a requested snapshot over.
    void draw_end();
    // Message thread, every tick a frame is due: whether the picture may show anything the last frame did not. No
    // frame is drawn when it says no, unless the banner has moved by a whole pixel, a snapshot waits, or the window
    // has just come into sight. Asked on every such tick, so that it can keep track of what it last said yes to.
    virtual bool picture_changing() { return true; }

private:
    // The primary display's user area in logical pixels, read on the message thread for the GL thread's scale list.
    void read_display();
    void rebuild_scales (double renderscale);
    void size_window (float scale);
    int banner_pixels (float scale) const;
    // The banner's scroll as whole physical pixels.
    long banner_step() const;

    std::atomic<int> display_width { 0 }, display_height { 0 };
    int ticks_since_frame = 0;
    // The banner's step the last frame was asked for at, and whether the window was out of sight at the last tick
    // (message thread).
    long drawn_banner_step = -1;
    bool was_unseen = true;
    double frame_start = 0.0;
    std::mutex snapshotlock;
    std::function<void (juce::Image)> snapshotreceiver;
};
