/*
 * Lays a byte string out as textured quads, wrapping at the right edge by cell count alone. The
 * constructor only loads the atlas image and the shader texts; draw_init builds the GL side from
 * them for the current context, and draw_text needs that done and the unit square bound as the
 * array buffer. Width, height and banner are atomics that another thread may set between frames;
 * they decide the wrap column and where the block of lines sits.
 */
#include "wavekiln/editorbase/wavekiln_cool_font.h"

#include "wavekiln_resources.h"

#include <cmath>

using namespace juce::gl;

cool_font::cool_font()
    : image (juce::ImageCache::getFromMemory (wavekiln_resources::atlas_png, wavekiln_resources::atlas_pngSize)),
      vertexsource (juce::String::fromUTF8 (wavekiln_resources::font_vert, wavekiln_resources::font_vertSize)),
      fragmentsource (juce::String::fromUTF8 (wavekiln_resources::font_frag, wavekiln_resources::font_fragSize))
{
}

// The framework releases the GL objects when the context closes, before the font goes.
cool_font::~cool_font() = default;

void cool_font::draw_init (juce::OpenGLContext* newcontext, float newbanner, int newwidth, int newheight, float newdpi,
                           const wavekiln_program::reporter& report)
{
    context = newcontext;
    banner = newbanner;
    width = newwidth;
    height = newheight;
    dpi = newdpi;

    // A program left from an earlier context gives up its GL object before the pointer to it is
    // replaced.
    if (shader != nullptr)
        wavekiln_program::release (*shader);
    shader = std::make_unique<juce::OpenGLShaderProgram> (*context);
    wavekiln_program::compile (*shader, vertexsource, fragmentsource, report);

    if (image.isValid())
        texture.loadImage (image);
    // Wrap modes belong to the bound texture, so setting them once per upload is enough; the
    // filters depend on dpi and are set at each draw.
    texture.bind();
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void cool_font::release()
{
    if (shader != nullptr)
        wavekiln_program::release (*shader);
    texture.release();
}

void cool_font::draw_text (const juce::String& text)
{
    if (shader == nullptr || text.isEmpty())
        return;
    const auto program = shader->getProgramID();
    glUseProgram (program);
    glActiveTexture (GL_TEXTURE0);
    texture.bind();

    // Nearest filtering at whole densities keeps the cells crisp; in between, linear filtering with the shader's
    // pixel snapping.
    const float fraction = dpi - std::floor (dpi);
    // The margins let a density that is a rounding error off a whole number count as whole; 1.5 is
    // in between, 2.0 is not.
    const bool between = fraction > 0.00001f && fraction < 0.99999f;
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, between ? GL_LINEAR : GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, between ? GL_LINEAR : GL_NEAREST);
    glUniform1f (glGetUniformLocation (program, "dpi"), between ? dpi * scale : 0.0f);
    glUniform1i (glGetUniformLocation (program, "tex"), 0);
    glUniform1i (glGetUniformLocation (program, "channel"), 0);
    glUniform4f (glGetUniformLocation (program, "fg"), 1.0f, 1.0f, 1.0f, 1.0f);
    glUniform4f (glGetUniformLocation (program, "bg"), 0.0f, 0.0f, 0.0f, 0.5f);
    glUniform2f (glGetUniformLocation (program, "res"), (float) atlaswidth, (float) atlasheight);
    glUniform1f (glGetUniformLocation (program, "smoot"), 0.0f);

    const auto position = (GLuint) glGetAttribLocation (program, "aPos");
    glEnableVertexAttribArray (position);
    // The null pointer is offset 0 in the bound array buffer: four corners of two floats.
    glVertexAttribPointer (position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    // Read once, so that a resize during the draw cannot make the two walks wrap at different
    // columns.
    const float areawidth = (float) width.load();
    const float areaheight = (float) height.load();
    const float cw = (float) cellwidth * scale / areawidth;
    const float ch = (float) cellheight * scale / areaheight;
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());

    // First walk: how many lines the text takes once it wraps at the right edge.
    int lines = 1;
    for (int c = 0, i = 0; bytes[i] != 0; ++i)
    {
        if (bytes[i] == 10)
        {
            ++lines;
            c = 0;
        }
        else if ((float) (c + 2) * cw > 1.0f)
        {
            // (c + 2) * cw is where the next cell would end, so the line closes after this byte.
            // At width 100 and scale 1, cw is 0.08 and column 11 is the last (13 * 0.08 = 1.04).
            ++lines;
            c = 0;
        }
        else
        {
            ++c;
        }
    }

    // Second walk: one quad per byte, the last line ending just above the banner strip.
    const float top = (1.0f - banner.load()) * 0.99f + (bannertop ? banner.load() : 0.0f);
    const auto pos = glGetUniformLocation (program, "pos");
    const auto texpos = glGetUniformLocation (program, "texpos");
    int line = 0, column = 0;
    for (int i = 0; bytes[i] != 0; ++i)
    {
        const int b = bytes[i];
        if (b == 10)
        {
            ++line;
            column = 0;
            continue;
        }
        const float y = (float) (line - lines) * (float) linestep * scale / areaheight + top;
        glUniform4f (pos, (float) column * cw + 0.01f, y, cw, ch);
        // The high half of the byte picks the atlas row, the low half the column: 65 is row 4,
        // column 1.
        glUniform4f (texpos, (float) (b % 16) / 16.0f + 0.00001f, (float) (b / 16) / 16.0f + 0.00001f, 1.0f / 16.0f,
                     1.0f / 16.0f);
        glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
        // Must stay the same test as in the first walk, or the line count no longer fits and the
        // block shifts.
        if ((float) (column + 2) * cw > 1.0f)
        {
            ++line;
            column = 0;
        }
        else
        {
            ++column;
        }
    }
    glDisableVertexAttribArray (position);
}
