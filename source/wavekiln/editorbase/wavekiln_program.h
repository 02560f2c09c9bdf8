#pragma once

#include <juce_opengl/juce_opengl.h>

#include <functional>

// Compiling a shader program the way every part of the framework does: each stage that fails to compile is
// reported once, with its log, and the program is linked and used all the same (it then draws nothing useful).
namespace wavekiln_program
{
// Receives a stage's error: the title ("Vertex shader error" or "Fragment shader error") and the compiler's log.
using reporter = std::function<void (const juce::String& title, const juce::String& log)>;

inline void compile (juce::OpenGLShaderProgram& program, const juce::String& vertex, const juce::String& fragment,
                     const reporter& report)
{
    if (! program.addShader (vertex, juce::gl::GL_VERTEX_SHADER) && report)
        report ("Vertex shader error", program.getLastError());
    if (! program.addShader (fragment, juce::gl::GL_FRAGMENT_SHADER) && report)
        report ("Fragment shader error", program.getLastError());
    program.link();
}

// Deletes the program's GL object (GL thread, context current); a second call does nothing.
inline void release (juce::OpenGLShaderProgram& program)
{
    program.release();
}
} // namespace wavekiln_program
