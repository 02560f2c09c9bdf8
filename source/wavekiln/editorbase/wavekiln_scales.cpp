#include "wavekiln/editorbase/wavekiln_gui.h"

#include "wavekiln/editorbase/wavekiln_x11.h"
#include "wavekiln_resources.h"

#include <cmath>

// The interface scale and the notice strip: which scales fit the display, the window size they give, and the strip
// that scrolls under the scene.

using namespace juce::gl;

namespace
{
// Height of the notice strip in banner-image pixels.
constexpr int stripheight = 21;
// Width of the part of the notice image that repeats.
constexpr int noticewidth = 426;
} // namespace

int wavekiln_gui::banner_pixels (float scale) const
{
    return (int) std::floor ((double) stripheight / default_scale * scale);
}

void wavekiln_gui::size_window (float scale)
{
    if (width == 0 || height == 0)
        return;
    const double strip = show_banner ? (double) stripheight / default_scale : 0.0;
    const int w = (int) ((float) width * scale), h = (int) std::floor ((double) scale * ((double) height + strip));
    // A window of the host's wrapper that holds nothing but the editor takes the editor's new size with it.
    auto* top = component->getTopLevelComponent();
    if (top != component && top->getPeer() != nullptr && top->getWidth() == component->getWidth()
        && top->getHeight() == component->getHeight())
        wavekiln_x11::announce_size (*top->getPeer(), w, h);
    // The editor keeps the scale's size whatever size its wrapper is given: an LV2 host that keeps its window
    // larger after the scale went down (a resizable GTK window does not shrink) gives the wrapper that size, and
    // the wrapper hands it on; the picture and the pointer's places would then no longer agree.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (component))
        editor->setResizeLimits (w, h, w, h);
    component->setBounds (component->getX(), component->getY(), w, h);
    window_width = component->getWidth();
    window_height = component->getHeight();
    banner = show_banner ? (float) banner_pixels (scale) / (float) component->getHeight() : 0.0f;
}

void wavekiln_gui::read_display()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        display_width = display->userArea.getWidth();
        display_height = display->userArea.getHeight();
    }
}

void wavekiln_gui::rebuild_scales (double renderscale)
{
    const double designheight = height + (show_banner ? std::floor (stripheight / (double) default_scale) : 0.0);
    auto o = wavekiln_scales::candidates (renderscale, display_width.load(), display_height.load(), width,
                                          designheight, dsp->ui_scale.load(), ui_scale_step);
    // A display too small for even the smallest scale still gets that one.
    ui_scales.replace (std::move (o.scales), o.chosen, (float) (1.0 / renderscale));
}

void wavekiln_gui::update_scale()
{
    scale_changed = false;
    const float scale = ui_scales.current();
    size_window (scale);
    const std::lock_guard<std::mutex> guard (fontlock);
    for (auto* f : fonts)
    {
        f->width = component->getWidth();
        f->height = component->getHeight();
        f->banner = banner.load();
    }
    if (look_n_feel != nullptr)
        look_n_feel->menuscale = scale;
}

void wavekiln_gui::choose_scale (size_t k)
{
    if (! ui_scales.choose (k))
        return;
    dsp->set_ui_scale (ui_scales.current());
    scale_changed = true;
}

void wavekiln_gui::add_banner()
{
    if (! show_banner)
        return;
    banner_shader = add_shader (juce::String::fromUTF8 (wavekiln_resources::banner_vert, wavekiln_resources::banner_vertSize),
                                juce::String::fromUTF8 (wavekiln_resources::banner_frag, wavekiln_resources::banner_fragSize));
    add_texture (&banner_texture, wavekiln_resources::banner_png, wavekiln_resources::banner_pngSize, GL_LINEAR, GL_LINEAR,
                 GL_REPEAT, GL_REPEAT);
}

long wavekiln_gui::banner_step() const
{
    if (! show_banner)
        return 0;
    // The notice's loop spans this many physical pixels, and scrolls by a fifth of a design pixel a tick: a picture
    // left alone is drawn again for it each time it has moved by three design pixels, about twice a second.
    const double density = (double) ui_scales.current() * std::max (1.0f, last_render_scale.load());
    const double loop = (double) noticewidth / default_scale * density;
    const double step = std::max (1.0, std::round (3.0 * density));
    return (long) std::floor ((double) banner_pos.load() * loop / step);
}

void wavekiln_gui::draw_banner()
{
    if (! show_banner || banner_shader == nullptr)
        return;
    const auto program = banner_shader->getProgramID();
    glUseProgram (program);
    const auto position = (GLuint) glGetAttribLocation (program, "aPos");
    glEnableVertexAttribArray (position);
    glVertexAttribPointer (position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glActiveTexture (GL_TEXTURE0);
    banner_texture.bind();
    glUniform1i (glGetUniformLocation (program, "tex"), 0);
    glUniform1f (glGetUniformLocation (program, "dpi"), std::max (dpi.load(), 1.0f));

    const float scale = ui_scales.current();
    const float windowwidth = (float) window_width.load();
    const float windowheight = (float) window_height.load();
    glUniform2f (glGetUniformLocation (program, "texscale"), (float) noticewidth / (float) banner_texture.getWidth(),
                 (float) stripheight / (float) banner_texture.getHeight());
    glUniform2f (glGetUniformLocation (program, "size"), windowwidth / ((float) noticewidth / default_scale * scale),
                 (float) banner_pixels (scale) / windowheight);
    glUniform1f (glGetUniformLocation (program, "free"), 1.0f);
    glUniform1f (glGetUniformLocation (program, "pos"), banner_pos.load());
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray (position);
}
