/*
 * Builds what renderOpenGL draws with: shader programs, two textures, three frame buffers, a query
 * and the font, from data embedded in the binary. Setup also works out which parts of each knob's
 * label region need drawing, for drawregion to use. Echo programs are the exception: drawecho
 * requests them by flag set through feedbackshader, which keeps each for later frames.
 */
#include "editor/editor.h"

#include "BinaryData.h"
#include "editor_shaders.h"
#include "editor/regioncover.h"

#include <cmath>

// The scene's GL objects, made when JUCE creates the context (and again whenever it creates one anew) and given
// back through the framework when it closes.

using namespace juce::gl;

namespace
{
juce::String source (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

// The program text with the variant's switches defined after its version line.
juce::String variant (const juce::String& text, int flags)
{
    // The bits are those echovariant sets: 5 defines CHEW and LOWPASS, and the 7 used for whole
    // programs defines CHEW, SPLIT and LOWPASS.
    juce::String defines;
    for (const auto& [bit, name] : { std::pair { 1, "CHEW" }, std::pair { 2, "SPLIT" }, std::pair { 4, "LOWPASS" },
                                     std::pair { 8, "LOOPSAME" }, std::pair { 16, "LOOPASINPUT" } })
        if ((flags & bit) != 0)
            defines << "#define " << name << "\n";
    // GLSL wants #version before any other statement, so the defines go after the first line.
    // Without a newline, indexOfChar gives -1 and they go at the very front.
    const int lineend = text.indexOfChar ('\n') + 1;
    return text.substring (0, lineend) + defines + text.substring (lineend);
}
} // namespace

void TWNDLAudioProcessorEditor::newOpenGLContextCreated()
{
    using namespace editor_shaders;
    regionshader = add_shader (source (region_vert, region_vertSize), source (region_frag, region_fragSize));
    websiteshader = add_shader (source (website_vert, website_vertSize), source (website_frag, website_fragSize));
    knobshader = add_shader (source (knob_vert, knob_vertSize), source (knob_frag, knob_fragSize));
    markshader = add_shader (source (mark_vert, mark_vertSize), source (mark_frag, mark_fragSize));
    // The echo step's variants are compiled when a setting first asks for one (a few of them serve most settings).
    feedbackshaders.fill (nullptr);
    compositeshader = add_shader (source (composite_vert, composite_vertSize), source (composite_frag, composite_fragSize));
    numbershader = add_shader (source (number_vert, number_vertSize), source (number_frag, number_fragSize));
    compareshader = add_shader (source (compare_vert, compare_vertSize), source (compare_frag, compare_fragSize));
    glGenQueries (1, &differencequery);

    add_texture (&maptexture, BinaryData::map_png, BinaryData::map_pngSize, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE,
                 GL_CLAMP_TO_EDGE);
    const auto map = juce::ImageCache::getFromMemory (BinaryData::map_png, BinaryData::map_pngSize);
    for (const auto& k : knobs)
    {
        // A key of 0.75 gives slot 12, the index drawregion computes. Slot 0 is never filled here,
        // and drawregion draws the whole box for an empty slot.
        const int key = (int) std::lround (16.0f * k.key);
        if (key > 0 && key < (int) regioncovers.size())
            regioncovers[(size_t) key] = regions::cover (map, key);
    }
    add_texture (&numbertexture, BinaryData::numbers_png, BinaryData::numbers_pngSize, GL_NEAREST, GL_NEAREST,
                 GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);

    // Two echo buffers, because a step samples one while drawing into the other; samepixels can
    // compare them only at equal sizes.
    for (auto* buffer : { &echobuffers[0], &echobuffers[1], &mainbuffer })
        add_frame_buffer (buffer, width, height, true, true, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);

    font.draw_init (&context, banner.load(), window_width.load(), window_height.load(), 0.0f, report_shader_error);
    add_font (&font);

    add_banner();
    glGenBuffers (1, &array_buffer);
    // The new buffers lack the old picture, so inputs remembered from an earlier context must not
    // suppress the first redraw.
    forgetbuffers();
}

// The index is unchecked; echovariant yields 0 to 31. Compiling needs the context current.
const std::shared_ptr<juce::OpenGLShaderProgram>& TWNDLAudioProcessorEditor::feedbackshader (int features)
{
    using namespace editor_shaders;
    auto& program = feedbackshaders[(size_t) features];
    if (program == nullptr)
        program = add_shader (source (feedback_vert, feedback_vertSize), variant (source (feedback_frag, feedback_fragSize), features));
    return program;
}

void TWNDLAudioProcessorEditor::openGLContextClosing()
{
    // Zeroing the name makes samepixels report a difference instead of using a deleted query.
    glDeleteQueries (1, &differencequery);
    differencequery = 0;
    draw_close();
}
