#pragma once

#include "wavekiln/editorbase/wavekiln_program.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

// Plain text from a fixed-cell bitmap font: every byte becomes one quad cut from a 16 x 16 atlas of 8 x 16 code
// page 437 cells. No font engine, no glyph cache. The framework draws the processor's diagnostic log with it.
class cool_font
{
public:
    cool_font();
    ~cool_font();

    // GL thread, at every context creation: remembers the area, makes the program and uploads the atlas.
    void draw_init (juce::OpenGLContext* newcontext, float newbanner, int newwidth, int newheight, float newdpi,
                    const wavekiln_program::reporter& report);

    // GL thread: draws the text's bytes, the last line just above the banner strip, earlier lines above it.
    void draw_text (const juce::String& text);

    // GL thread, when the context closes: gives back the program and the atlas texture.
    void release();

    juce::OpenGLContext* context = nullptr;
    // The drawing area in logical pixels and the banner's share of its height; the message thread sets them when the
    // window takes another size.
    std::atomic<int> width { 100 }, height { 100 };
    std::atomic<float> banner { 0.0f };
    float dpi = 0.0f;
    juce::OpenGLTexture texture;
    juce::Image image;
    int atlaswidth = 128, atlasheight = 256;
    std::unique_ptr<juce::OpenGLShaderProgram> shader;
    juce::String vertexsource, fragmentsource;
    int linestep = 16;
    int cellwidth = 8, cellheight = 16;
    float scale = 1.0f;
    bool bannertop = false;
};
