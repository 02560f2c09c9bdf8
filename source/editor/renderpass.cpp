#include "editor/editor.h"

#include "editor/knobtable.h"
#include "editor/regions.h"
#include "engine/curves.h"

#include <cmath>
#include <ctime>
#include <sys/time.h>

// One frame, eight passes: the label regions and the logo into the foreground buffer, the knob indicators and the
// clock, one step of the echo image, the composition on the window, the read-outs, the notice strip and the
// diagnostic log. Every draw is the framework's unit square; the shapes come from the fragment programs.

using namespace juce::gl;

namespace
{
constexpr float twopi = 6.283185307179586f;

// A program in use: the square as its `aPos`, uniforms set by name.
class programuse
{
public:
    explicit programuse (const std::shared_ptr<juce::OpenGLShaderProgram>& program)
        : id (program != nullptr ? program->getProgramID() : 0)
    {
        glUseProgram (id);
        position = glGetAttribLocation (id, "aPos");
        if (position >= 0)
        {
            glEnableVertexAttribArray ((GLuint) position);
            glVertexAttribPointer ((GLuint) position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
    }

    ~programuse()
    {
        if (position >= 0)
            glDisableVertexAttribArray ((GLuint) position);
    }

    GLint at (const char* name) const { return glGetUniformLocation (id, name); }
    void set (const char* name, float v) const { glUniform1f (at (name), v); }
    void set (const char* name, float a, float b) const { glUniform2f (at (name), a, b); }
    void set (const char* name, float a, float b, float c) const { glUniform3f (at (name), a, b, c); }
    void set (const char* name, float a, float b, float c, float d) const { glUniform4f (at (name), a, b, c, d); }
    void seti (const char* name, int v) const { glUniform1i (at (name), v); }
    static void draw() { glDrawArrays (GL_TRIANGLE_STRIP, 0, 4); }

private:
    GLuint id;
    GLint position = -1;
};

void bindtexture (int unit, GLuint texture)
{
    glActiveTexture ((GLenum) (GL_TEXTURE0 + unit));
    glBindTexture (GL_TEXTURE_2D, texture);
}

void bindbuffer (const juce::OpenGLFrameBuffer& buffer)
{
    // A buffer not built yet leaves the current target in place.
    if (buffer.isValid())
        glBindFramebuffer (GL_FRAMEBUFFER, buffer.getFrameBufferID());
}

// A knob's pointer angle for a normalised value: the ping-pong knob turns all the way round, the others through
// 5.5 radians.
float knobangle (int knob, float v)
{
    return knob == knobindex::pingpong ? (v - 0.5f) * twopi : (v - 0.5f) * 5.5f;
}

int roundhalfaway (float v)
{
    return (int) std::trunc (v + std::copysign (0.5f, v));
}

// Pixels of a buffer `density` times the design, left and top inclusive, right and bottom not; y from the top.
struct pixelbox
{
    GLint left, top, right, bottom;
};

void scissor (const pixelbox& p, float density)
{
    const auto bufferheight = (GLint) std::trunc (knobtable::designheight * density);
    glEnable (GL_SCISSOR_TEST);
    glScissor (p.left, bufferheight - p.bottom, p.right - p.left, p.bottom - p.top);
}

// A region pass draws only inside its region's box (moved down by `drop` design pixels for the bounce), with two
// pixels to spare for the filtering; outside it the pass would draw nothing anyway, so the picture is the same.
pixelbox reachof (int key, float drop, float density)
{
    const auto b = regions::reach (key);
    return { (GLint) std::floor ((float) (b.left - 2) * density), (GLint) std::floor (((float) (b.top - 2) + drop) * density),
             (GLint) std::ceil ((float) (b.right + 3) * density), (GLint) std::ceil (((float) (b.bottom + 3) + drop) * density) };
}

void clipto (int key, float drop, float density)
{
    scissor (reachof (key, drop, density), density);
}

void unclip()
{
    glDisable (GL_SCISSOR_TEST);
}

// A draw whose every pixel is opaque: blending would give the same pixels after reading every one underneath.
void opaquedraw()
{
    glDisable (GL_BLEND);
    programuse::draw();
    glEnable (GL_BLEND);
}
} // namespace

// The foreground (passes 1 to 3) is drawn again only when something it shows has changed, and the echo steps only
// while its picture can still change: an editor left alone draws the composition, the read-outs and the notice
// strip from the buffers it keeps, the same pixels for a fraction of the cost.
void TWNDLAudioProcessorEditor::renderOpenGL()
{
    draw_begin();
    bounce();
    clockhands();
    const bool whole = everypass.load();
    const bool foreground = foregroundinputs().changed() || whole;
    if (foreground)
    {
        drawregions();
        drawlogo();
        drawknobs();
    }
    const auto [stepped, warning] = drawecho (foreground);
    foregrounddraws += foreground ? 1 : 0;
    echosteps += stepped ? 1 : 0;
    compose();
    drawmarks();
    drawreadouts (warning);
    draw_banner();
    drawlog();
    draw_end();
    lastframequiet = ! foreground && ! stepped;
}

void TWNDLAudioProcessorEditor::forgetbuffers()
{
    foregroundkept.forget();
    echokept.forget();
    echosettled = false;
}

passinputs& TWNDLAudioProcessorEditor::foregroundinputs()
{
    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    auto& in = foregroundkept;
    in.begin();
    in << (float) viewport[2] << (float) viewport[3] << dpi.load() << banner.load() << logowipe.load()
       << (float) hover.load() << (postfeedbackstate.load() ? 1.0f : 0.0f) << (holdstate.load() ? 1.0f : 0.0f)
       << (oversamplingstate.load() ? 1.0f : 0.0f) << minutehand << hourhand << (wholeprograms.load() ? 1.0f : 0.0f);
    for (int i = 0; i < knobcount; ++i)
        in << knobs[(size_t) i].value.load() << knobs[(size_t) i].offset.load() << modulatedposition (i);
    return in;
}

// Each knob's bounce: the level of a few ticks ago, older for knobs further along the map.
void TWNDLAudioProcessorEditor::bounce()
{
    const int newest = levelindex.load();
    sounding = false;
    for (int i = 0; i < knobcount; ++i)
    {
        auto& k = knobs[(size_t) i];
        const int age = roundhalfaway (16.0f * k.key);
        k.offset = levels[(size_t) ((newest + 33 - age) % 32)].load() * 0.05f;
        sounding = sounding || k.offset.load() != 0.0f;
    }
}

// The clock's time in whole seconds, moved on in steps of `clockstep` seconds: the minute hand jumps from minute to
// minute, as a station clock's does, and a picture left alone is drawn again only that often for the clock. Either
// thread.
std::int64_t TWNDLAudioProcessorEditor::clockseconds() const
{
    std::int64_t ms = pinnedclock.load();
    if (ms < 0)
    {
        timeval now {};
        gettimeofday (&now, nullptr);
        ms = (std::int64_t) now.tv_sec * 1000 + (std::int64_t) now.tv_usec / 1000;
    }
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : 0;
    return seconds - seconds % clockstep;
}

// The clock's hands for the local time.
void TWNDLAudioProcessorEditor::clockhands()
{
    const std::time_t seconds = (std::time_t) clockseconds();
    std::tm local {};
    const bool known = localtime_r (&seconds, &local) != nullptr;
    const int second = (int) (((seconds % 60) + 60) % 60);
    const int minute = known ? local.tm_min : 0;
    const int hour = known ? local.tm_hour : 0;
    minutehand = ((float) second / 60.0f + (float) minute) / 60.0f * twopi;
    hourhand = ((float) minute / 60.0f + (float) hour) / 12.0f * twopi;
}

// Pass 1: the label regions into the foreground buffer, each bouncing with the level of a few ticks ago, then the
// hold button and the quality switch in the state their switches are in.
void TWNDLAudioProcessorEditor::drawregions()
{
    bindbuffer (mainbuffer);
    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    programuse p (regionshader);
    bindtexture (0, maptexture.getTextureID());
    const float b = banner.load();
    p.seti ("basetex", 0);
    p.set ("banner", b);
    p.set ("gb", postfeedbackstate.load() ? 1.0f : 0.0f);
    p.set ("dpi", std::max (dpi.load(), 1.0f));
    const float density = dpi.load();

    for (int i = 0; i < knobcount; ++i)
    {
        const auto& k = knobs[(size_t) i];
        const float offset = k.offset.load();
        if (i == 1 || i == 2 || i == 4)
            continue; // drawn among the knobs, so the knobs they surround stay on top
        p.set ("r", k.key);
        p.set ("offset", offset * (1.0f - b) * 1.15f);
        drawregion (roundhalfaway (16.0f * k.key), offset * 1.15f * knobtable::designheight, density);
    }

    p.set ("offset", 0.0f);
    p.set ("gb", holdstate.load() ? 0.0f : 1.0f);
    p.set ("r", 0.75f);
    clipto (12, 0.0f, density);
    programuse::draw();
    p.set ("gb", oversamplingstate.load() ? 1.0f : 0.0f);
    p.set ("r", 0.8125f);
    clipto (13, 0.0f, density);
    programuse::draw();
    unclip();
}

// A knob's label region, moved down by `drop` design pixels, drawn by the program in use only where it can change
// a pixel (its whole box where the whole programs are asked for).
void TWNDLAudioProcessorEditor::drawregion (int key, float drop, float density)
{
    const auto& parts = regioncovers[(size_t) std::clamp (key, 0, 15)];
    if (wholeprograms.load() || parts.empty())
    {
        clipto (key, drop, density);
        programuse::draw();
        return;
    }
    // Neighbouring parts share their edges, rounded alike, so no pixel is blended twice; the parts already hold a
    // texel more than the filtered reads reach, more than the rounding moves an edge. Each stays inside what the
    // whole box's pass draws.
    const auto edge = [density] (float design) { return (GLint) std::lround (design * density); };
    const auto whole = reachof (key, drop, density);
    for (const auto& part : parts)
    {
        const pixelbox p { std::max (whole.left, edge ((float) part.left)), std::max (whole.top, edge ((float) part.top + drop)),
                           std::min (whole.right, edge ((float) (part.right + 1))),
                           std::min (whole.bottom, edge ((float) (part.bottom + 1) + drop)) };
        if (p.right <= p.left || p.bottom <= p.top)
            continue;
        scissor (p, density);
        programuse::draw();
    }
}

// Pass 2: the maker's logo, with the band that sweeps across it when the pointer arrives.
void TWNDLAudioProcessorEditor::drawlogo()
{
    programuse p (websiteshader);
    bindtexture (0, maptexture.getTextureID());
    p.seti ("basetex", 0);
    p.set ("banner", banner.load());
    p.set ("websiteht", logowipe.load());
    p.set ("dpi", std::max (dpi.load(), 1.0f));
    clipto (14, 0.0f, dpi.load());
    programuse::draw();
    unclip();
}

// Pass 3: the knob indicators; the clock (knob 0) shows the local time.
void TWNDLAudioProcessorEditor::drawknobs()
{
    const float b = banner.load();
    const float a = knobtable::designheight / knobtable::designwidth;
    auto k = std::make_unique<programuse> (knobshader);
    const auto knobuniforms = [&] {
        k->set ("banner", b);
        k->set ("circle", 1.0f);
        k->seti ("dark", 0);
    };
    knobuniforms();

    const auto regionof = [&] (std::initializer_list<int> indices) {
        k.reset();
        {
            programuse r (regionshader);
            bindtexture (0, maptexture.getTextureID());
            r.seti ("basetex", 0);
            r.set ("dpi", std::max (dpi.load(), 1.0f));
            for (const int i : indices)
            {
                const auto& rk = knobs[(size_t) i];
                r.set ("offset", rk.offset.load() * (1.0f - b) * 1.15f);
                r.set ("r", rk.key);
                drawregion (roundhalfaway (16.0f * rk.key), rk.offset.load() * 1.15f * knobtable::designheight, dpi.load());
            }
            unclip();
        }
        k = std::make_unique<programuse> (knobshader);
        k->set ("circle", 1.0f);
    };

    const int hovered = hover.load();
    for (int i = 0; i < knobcount; ++i)
    {
        if (i == 1)
            regionof ({ 1, 2 });
        else if (i == 3)
            regionof ({ 4 });

        const auto& kn = knobs[(size_t) i];
        const float offset = kn.offset.load();
        k->set ("thickness", 1.0f - 2.8f * kn.thickness);
        k->set ("lineheight", kn.lineheight);
        k->set ("knobscale", 2.0f * kn.size * a, 2.0f * kn.size);
        k->set ("bright", 1.0f - 4.0f * offset);
        k->set ("knobpos", 2.0f * kn.x - 1.0f, 1.0f - 2.0f * (kn.y + offset));
        k->seti ("hoverstate", i == hovered ? 1 : 0);

        if (i != 0)
        {
            k->set ("knobrot", knobangle (i, kn.value.load()));
            programuse::draw();
            if (const float m = modulatedposition (i); m >= 0.0f)
            {
                k->seti ("tick", 1);
                k->set ("knobrot", knobangle (i, m));
                programuse::draw();
                k->seti ("tick", 0);
            }
            continue;
        }

        // The clock: the minute hand with the face (its black lets the echo through), then the hour hand alone.
        k->set ("knobrot", minutehand);
        k->seti ("dark", 1);
        programuse::draw();
        k->set ("circle", 0.0f);
        k->set ("lineheight", 0.3f);
        k->set ("knobrot", hourhand);
        programuse::draw();
        k->set ("circle", 1.0f);
        k->seti ("dark", 0);
    }
    k.reset();
}

float TWNDLAudioProcessorEditor::modulatedposition (int i) const
{
    const auto& kn = knobs[(size_t) i];
    if (kn.paramindex < 0 || kn.paramindex >= presetvaluecount)
        return -1.0f;
    const float offset = audioprocessor.model.modulation[(size_t) kn.paramindex].load (std::memory_order_relaxed);
    return offset == 0.0f ? -1.0f : juce::jlimit (0.0f, 1.0f, kn.value.load() + offset);
}

// Over the composition: the host's marks, a dot in its colour where it maps a parameter to a controller or
// automates it: on a knob's face (lower left and lower right), beside a switch (one after the other). Not part of
// the echo: they say something of the host, not of the sound.
void TWNDLAudioProcessorEditor::drawmarks()
{
    const auto& marks = audioprocessor.model.marks;
    std::unique_ptr<programuse> m;
    // A dot centred at (x, y) in design pixels, `radius` of them.
    const auto dot = [&] (juce::Colour colour, float x, float y, float radius) {
        if (m == nullptr)
        {
            m = std::make_unique<programuse> (markshader);
            m->set ("banner", banner.load());
        }
        const float w = knobtable::designwidth, h = knobtable::designheight;
        m->set ("knobscale", 4.0f * radius / w, 4.0f * radius / h);
        m->set ("knobpos", 2.0f * (x - radius) / w - 1.0f, 1.0f - 2.0f * (y + radius) / h);
        m->set ("colour", colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
        programuse::draw();
    };

    for (int i = 1; i < knobcount; ++i)
    {
        const auto& kn = knobs[(size_t) i];
        const auto c = knobtable::centre (knobtable::places[(size_t) i]);
        // About a seventh of the knob across (never under eight pixels), two thirds of the way out, where other
        // knobs leave the face clear.
        const float radius = std::max (c.r * 0.14f, 4.0f), cy = c.cy + kn.offset.load() * knobtable::designheight;
        for (const auto& [colour, angle] : { std::pair { marks.mapping (kn.paramindex), -2.36f },
                                             std::pair { marks.automated (kn.paramindex), 2.36f } })
            if (colour)
                dot (*colour, c.cx + std::sin (angle) * c.r * 0.66f, cy - std::cos (angle) * c.r * 0.66f, radius);
    }

    // Right of the hold button, of the quality switch and of the ping-pong mode's word.
    struct spot
    {
        int parameter;
        float x, y;
    };
    constexpr spot switches[] = { { hostparameters::hold, 58.0f, 356.0f },
                                  { hostparameters::oversampling, 128.0f, 392.0f },
                                  { row::pingpostfeedback, 391.0f, 393.0f } };
    for (const auto& s : switches)
    {
        float x = s.x;
        for (const auto& colour : { marks.mapping (s.parameter), marks.automated (s.parameter) })
            if (colour)
            {
                dot (*colour, x, s.y, 5.0f);
                x += 12.0f;
            }
    }
}

// Pass 4: one step of the echo image, drifting by the delay time, split by the ping-pong knob. It steps when the
// foreground was drawn again (`fresh`), when what it reads changed, and while its picture still changes; returns
// whether it stepped and whether a synced length is longer than the delay can be.
std::pair<bool, bool> TWNDLAudioProcessorEditor::drawecho (bool fresh)
{
    const auto v = [this] (int i) { return knobs[(size_t) i].value.load(); };
    bool warning = false;
    float t = 0.0f;
    if (const int sync = syncmode.load(); sync > 0)
    {
        t = (float) curves::synctime ((double) (v (2) * 15.0f + 1.0f), (double) audioprocessor.readouts.hostbpm.load());
        if (t > 1.0f)
        {
            t = 1.0f;
            warning = true;
        }
    }
    else
    {
        t = v (2) * v (2);
    }

    if (sounding || ! echomodknown)
    {
        echomodoffset = audioprocessor.readouts.modoffset.load();
        echomoddepth = audioprocessor.readouts.moddepth.load();
        echomodknown = true;
    }
    const auto [base, left, right] = echotimes (t, echomodoffset, echomoddepth, v (6));
    const bool post = postfeedbackstate.load();
    const std::array<float, 4> times { left, right, post ? base : left, post ? base : right };
    const float chew = v (8) * v (8);
    const float lowpass = v (10);
    const int variant = wholeprograms.load() ? 7 : echovariant (chew, lowpass, times);
    const float pitch = (v (7) - 0.5f) * 3.13f;
    const float feedback = v (1);

    auto& in = echokept;
    in.begin();
    in << banner.load() << times[0] << times[1] << times[2] << times[3] << pitch << chew << feedback << lowpass
       << (float) variant;
    if (in.changed() || fresh)
    {
        echosettled = false;
        unsettledsteps = 0;
    }
    if (echosettled)
        return { false, warning };

    auto& previous = echobuffers[(size_t) echoindex];
    auto& next = echobuffers[(size_t) (echoindex ^ 1)];
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    bindbuffer (next);

    lastechovariant = variant;
    programuse p (feedbackshader (variant));
    bindtexture (0, previous.getTextureID());
    bindtexture (1, mainbuffer.getTextureID());
    p.seti ("feedbacktex", 0);
    p.seti ("maintex", 1);
    p.set ("banner", banner.load());
    p.set ("time", times[0], times[1], times[2], times[3]);
    p.set ("pitch", pitch);
    p.set ("chew", chew);
    p.set ("feedback", feedback);
    p.set ("lowpass", lowpass);
    p.set ("ratio", knobtable::designheight / knobtable::designwidth);
    p.set ("res", (float) width, (float) height);
    opaquedraw();
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    echoindex ^= 1;

    // A step that left the picture as it was reached the fixed point: every later step with the same inputs gives
    // it again. Comparing costs a pass of its own, a sixth of a step, so the step that follows a change (which
    // changes the picture as a rule) does not compare, and after a few steps that did not settle (a picture that
    // keeps turning or drifting) only every fourth step does.
    if (unsettledsteps > 0 && (unsettledsteps < 8 || unsettledsteps % 4 == 0))
        echosettled = samepixels (previous, next);
    unsettledsteps = unsettledsteps < 8 ? unsettledsteps + 1 : 8 + (unsettledsteps - 7) % 4;
    return { true, warning };
}

// Compared where they are, by a pass that draws (into nothing) only where the two differ and a query that counts
// what it drew: no pixels travel back to the CPU.
bool TWNDLAudioProcessorEditor::samepixels (juce::OpenGLFrameBuffer& a, juce::OpenGLFrameBuffer& b)
{
    if (! a.isValid() || ! b.isValid() || ! mainbuffer.isValid() || differencequery == 0 || a.getWidth() != b.getWidth()
        || a.getHeight() != b.getHeight())
        return false;
    bindbuffer (mainbuffer);
    glColorMask (GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    {
        programuse p (compareshader);
        bindtexture (0, a.getTextureID());
        bindtexture (1, b.getTextureID());
        p.seti ("a", 0);
        p.seti ("b", 1);
        glBeginQuery (GL_SAMPLES_PASSED, differencequery);
        programuse::draw();
        glEndQuery (GL_SAMPLES_PASSED);
    }
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    GLuint differing = 1;
    glGetQueryObjectuiv (differencequery, GL_QUERY_RESULT, &differing);
    return differing == 0;
}

int TWNDLAudioProcessorEditor::echovariant (float chew, float lowpass, const std::array<float, 4>& times)
{
    const bool split = times[0] != times[1] || times[2] != times[3];
    const bool loopsame = times[2] == times[3];
    const bool loopasinput = times[2] == times[0] && times[3] == times[1];
    return (chew > 0.0f ? 1 : 0) | (split ? 2 : 0) | (lowpass > 0.0f ? 4 : 0) | (loopsame ? 8 : 0) | (loopasinput ? 16 : 0);
}

std::array<float, 3> TWNDLAudioProcessorEditor::echotimes (float t, float m, float n, float pp)
{
    // The engine's delay is the scaled time shortened by the LFO's depth n, plus its offset m: the shortened side
    // scales the time alone, as the sound does, not the offset with it.
    const float base = (t * (1.0f - n) + m) * 0.25f + 0.005f;
    float left = base, right = base;
    if (pp > 0.5f)
        right = (t * (2.0f - 2.0f * pp) * (1.0f - n) + m) * 0.25f + 0.0025f;
    else if (pp < 0.5f)
        left = (t * 2.0f * pp * (1.0f - n) + m) * 0.25f + 0.0025f;
    return { base, left, right };
}

// Pass 5: foreground over the echo on the window, mixed by dry/wet and turned towards its negative by reverse.
void TWNDLAudioProcessorEditor::compose()
{
    // The scene fills the window above the notice strip.
    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const auto& echo = echobuffers[(size_t) echoindex];
    const bool exact = echo.getWidth() == viewport[2]
                       && echo.getHeight() == (int) std::lround ((double) viewport[3] * (1.0 - (double) banner.load()));
    lastcomposevariant = exact ? 1 : 0;
    // Where each pixel lies on a texel's centre, the nearest texel is what filtering gives, and a software
    // renderer reads it for less.
    const bool nearest = exact && ! wholeprograms.load();
    const auto filtering = [nearest] (GLint filter) {
        if (! nearest)
            return;
        for (int unit : { 0, 1 })
        {
            glActiveTexture ((GLenum) (GL_TEXTURE0 + unit));
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
    };
    programuse p (compositeshader);
    bindtexture (0, echobuffers[(size_t) echoindex].getTextureID());
    bindtexture (1, mainbuffer.getTextureID());
    filtering (GL_NEAREST);
    p.seti ("feedbacktex", 0);
    p.seti ("maintex", 1);
    p.set ("banner", banner.load());
    p.set ("wet", knobs[5].value.load());
    p.set ("reverse", knobs[9].value.load());
    opaquedraw();
    filtering (GL_LINEAR);
}

// Pass 6: the pitch and time read-outs, in the colour white takes in the composition, and the tempo warning.
void TWNDLAudioProcessorEditor::drawreadouts (bool warning)
{
    programuse p (numbershader);
    bindtexture (0, numbertexture.getTextureID());
    p.seti ("numbertex", 0);
    p.set ("banner", banner.load());
    const float w = (float) width;
    p.set ("size", 16.0f / w, 32.0f / (float) height);
    p.seti ("length", 1);
    const float r = knobs[9].value.load();
    p.set ("col", std::abs (1.0f - std::sqrt (r)), std::abs (1.0f - r), std::abs (1.0f - r * r));

    const float a = knobtable::designheight / knobtable::designwidth;
    // Cells 0-15 lie on the strip's top row, 16-31 on its bottom row.
    p.set ("backdrop", 0.0f);
    const auto readout = [&] (const knob& k, const int* cells, int n, float drop) {
        const float offset = k.offset.load();
        for (int i = 0; i < n; ++i)
        {
            p.set ("pos", 2.0f * k.x - 1.0f + k.size * a + ((float) i - (float) n / 2.0f) * 16.0f / w,
                   2.0f * (k.y + offset) - drop * k.size + 16.0f / w);
            p.set ("index", (float) (cells[i] % 16), cells[i] < 16 ? 1.0f : 0.0f);
            programuse::draw();
        }
    };
    const auto shown = [&] (const auto& glyphs, int count, int* cells) {
        const int n = std::min (count, (int) glyphs.size());
        for (int i = 0; i < n; ++i)
            cells[i] = glyphs[(size_t) i].load();
        return n;
    };
    std::array<int, 8> cells {};
    readout (knobs[knobindex::pitch], cells.data(), shown (pitchglyphs, pitchglyphcount.load(), cells.data()), 0.5f);
    readout (knobs[knobindex::time], cells.data(), shown (timeglyphs, timeglyphcount.load(), cells.data()), 0.6f);

    // The knob under the pointer, or held in a drag, shows its value in its units over its middle, on black where
    // it crosses the pointer or a small knob's rim.
    if (const int touched = hover.load(); touched >= 1 && touched < knobcount)
    {
        const auto& k = knobs[(size_t) touched];
        const float real = k.rangemin + k.value.load() * (k.rangemax - k.rangemin);
        const int n = touchedcells (touched, real, cells);
        p.set ("backdrop", 1.0f);
        readout (k, cells.data(), n, 0.5f);
        p.set ("backdrop", 0.0f);
        readout (k, cells.data(), n, 0.5f);
    }

    if (warning)
    {
        const auto& k = knobs[2];
        p.seti ("length", 13);
        p.set ("col", 1.0f, 0.0f, 0.0f);
        p.set ("pos", 2.0f * k.x - 1.0f + k.size * a - 6.5f * 16.0f / w,
               2.0f * (k.y + k.offset.load()) - 0.6f * k.size - 16.0f / w);
        p.set ("index", 0.0f, 0.0f);
        programuse::draw();
    }
}

// Pass 8: the processor's diagnostic log over the bottom-left corner.
void TWNDLAudioProcessorEditor::drawlog()
{
    const juce::ScopedLock lock (audioprocessor.debugmutex);
    font.draw_text (audioprocessor.debugtext);
}
