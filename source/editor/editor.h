#pragma once

#include "editor/inertiadampened.h"
#include "editor/knob.h"
#include "editor/knobtable.h"
#include "editor/looknfeel.h"
#include "editor/passinputs.h"
#include "editor/regions.h"
#include "engine/functions/functions.h"
#include "processor/processor.h"
#include "wavekiln/editorbase/wavekiln_gui.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// The editor: one OpenGL picture of the whole plug-in. A background map whose colour channels key its labelled
// regions, knob indicators and a clock drawn by fragment programs, read-outs from a glyph strip, and an echo image
// that feeds back into itself the way the delay feeds back the sound.
class TWNDLAudioProcessorEditor : public juce::AudioProcessorEditor, public wavekiln_gui
{
public:
    TWNDLAudioProcessorEditor (TWNDLAudioProcessor& owner, int count, pluginpreset program);
    ~TWNDLAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // Whichever thread changed the parameter: only single 32-bit values are written.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    void recalclabels();
    // The glyph cells of the read-out knob `knob` shows while it is hovered or dragged, for its parameter's real
    // value (labels.cpp); how many. None for the clock, nor for time and pitch, whose read-outs always show.
    static int touchedcells (int knob, float real, std::array<int, 8>& cells);

    // The pointer (message thread). Knobs are dragged, double-clicked and wheeled; the hold, quality and POST/PRE
    // switches toggle on the press; the logo opens the maker's page for a press and release on it; the right
    // button opens the menu.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The control under a point of the window, in logical pixels: 1 ... 10 a knob, -2 POST/PRE, -3 quality, -4 hold,
    // -5 the logo, -1 nothing.
    int hittest (juce::Point<int> position) const;

    // The echo picture's delays for a normalised time t, the LFO's offset m and depth n and the ping-pong knob pp
    // (0..1): the whole picture's, its left side's and its right side's, in the picture's units.
    static std::array<float, 3> echotimes (float t, float m, float n, float pp);
    // Which variant of the echo step's program serves these settings (the chew amount, the lowpass knob and the four
    // reading offsets): bit 1 chew, bit 2 sides that read different places, bit 4 lowpass, bit 8 the loop's two reads
    // at one time, bit 16 the loop's reads at the input's times. The whole program is variant 7.
    static int echovariant (float chew, float lowpass, const std::array<float, 4>& times);
    // Draws every frame with the whole programs instead of their variants (tests compare the two pictures).
    std::atomic<bool> wholeprograms { false };
    // The variant the last frame drew its echo step with, and whether its composition read the nearest texels.
    std::atomic<int> lastechovariant { -1 }, lastcomposevariant { -1 };
    // Draws every pass in every frame, kept buffers or not (the frame benchmark).
    std::atomic<bool> everypass { false };
    // How many frames drew the foreground again, and how many stepped the echo.
    std::atomic<int> foregrounddraws { 0 }, echosteps { 0 };
    // Whether the last frame drew nothing again: its foreground was kept and its echo had settled (GL thread
    // writes, the timer reads).
    std::atomic<bool> lastframequiet { false };

    // Where a host's modulation takes knob `i` (normalised), or -1 while none moves it. Any thread.
    float modulatedposition (int i) const;

    // The right-click menu for the control `hover` names, and what its items do.
    juce::PopupMenu buildmenu();
    void menuresult (int id);

    // Opens the maker's web page; tests replace it so that no browser starts.
    std::function<void (const juce::URL&)> openpage;

    // Milliseconds since the epoch the clock shows instead of the system clock's; -1 for the system clock. Tests pin
    // it.
    std::atomic<std::int64_t> pinnedclock { -1 };
    // The seconds the clock's hands show, in steps of `clockstep`: the minute hand jumps once a minute.
    static constexpr int clockstep = 60;
    std::int64_t clockseconds() const;

    static constexpr int knobslots = 11;
    std::array<knob, knobslots> knobs;
    int knobcount = knobslots;

    std::atomic<float> timevalue { 0.0f };
    std::atomic<int> syncmode { 0 };
    std::atomic<float> logowipe { -1.0f };
    std::atomic<int> hover { hotarea::nothing };
    std::atomic<bool> oversamplingstate { true };
    std::atomic<bool> postfeedbackstate { true };
    std::atomic<bool> holdstate { false };

    // The running knob drag (message thread).
    int held = 0;
    float dragstart = 0.0f;
    bool finemode = false;
    float dragslack = 0.0f;
    juce::Point<int> pressposition;
    bool dragging = false;

    std::array<std::atomic<int>, 3> pitchglyphs {};
    std::atomic<int> pitchglyphcount { 0 };
    std::array<std::atomic<int>, 5> timeglyphs {};
    std::atomic<int> timeglyphcount { 0 };

    float level = 0.0f;
    functions::inertiadampened levelfollower;
    std::array<std::atomic<float>, 32> levels {};
    std::atomic<int> levelindex { 0 };

private:
    TWNDLAudioProcessor& audioprocessor;
    LookNFeel lookandfeel;

    juce::OpenGLTexture maptexture, numbertexture;
    std::shared_ptr<juce::OpenGLShaderProgram> regionshader, websiteshader, knobshader, numbershader, compareshader,
        markshader;
    // Counts the pixels where two echo pictures differ.
    GLuint differencequery = 0;
    // Where each label region's pass can change a pixel, by key (`regions::cover`); empty for the whole box.
    std::array<std::vector<regions::box>, 16> regioncovers;
    void drawregion (int key, float drop, float density);
    std::shared_ptr<juce::OpenGLShaderProgram> compositeshader;
    // The echo step's program in its variants, indexed by `echovariant`.
    std::array<std::shared_ptr<juce::OpenGLShaderProgram>, 32> feedbackshaders;
    const std::shared_ptr<juce::OpenGLShaderProgram>& feedbackshader (int features);
    // The echo image alternates between two buffers, so each frame reads the previous frame's picture while it
    // draws the next one.
    std::array<juce::OpenGLFrameBuffer, 2> echobuffers;
    int echoindex = 0;
    juce::OpenGLFrameBuffer mainbuffer;
    // GL thread: what the kept buffers were drawn from, whether the echo has stopped changing, the clock's hands.
    passinputs foregroundkept, echokept;
    bool echosettled = false;
    int unsettledsteps = 0;
    float minutehand = 0.0f, hourhand = 0.0f;
    // GL thread: whether the knobs bounce with a level this frame, and the LFO's offset and depth the echo last
    // drew with: they follow the engine while there is sound, and hold still in silence, with the picture.
    bool sounding = false;
    float echomodoffset = 0.0f, echomoddepth = 0.0f;
    bool echomodknown = false;
    // Message thread: what the picture showed when the timer last asked for a frame (picturechange.cpp).
    passinputs framekept;
    bool picture_changing() override;
    // GL thread: the kept buffers are gone (a new context); the next frame draws every pass.
    void forgetbuffers();

    void listen (const juce::String& id);
    juce::RangedAudioParameter& parameter (int index) const;
    // Ends the running knob drag: its undo step, the host's gesture and the hidden pointer, put back where it was
    // pressed when `putback`.
    void enddrag (juce::MouseInputSource source, bool putback);
    // Sets a switch from its mirror and names the undo step by the new state.
    void toggle (std::atomic<bool>& mirror, int index, const char* on, const char* off);
    // Help text of the hot areas, for the menu's foot.
    static juce::String areahelp (int code);

    // The passes of a frame (renderpass.cpp), and what decides which of them draw again.
    passinputs& foregroundinputs();
    void bounce();
    void clockhands();
    void drawregions();
    void drawlogo();
    void drawknobs();
    std::pair<bool, bool> drawecho (bool fresh);
    bool samepixels (juce::OpenGLFrameBuffer& a, juce::OpenGLFrameBuffer& b);
    void compose();
    void drawmarks();
    void drawreadouts (bool warning);
    void drawlog();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TWNDLAudioProcessorEditor)
};
