#include "editor/editor.h"


// Whether the next frame could show anything the last one did not, asked by the timer before it asks for a frame.
// A change of something the passes draw from (what the message thread can see of it) asks for one; so does a
// picture still moving: knobs that bounce with the input's level, a logo wipe, or a last frame that drew its
// foreground again or stepped its echo (a change settling). Once all is still, the editor draws no frames until
// something changes, and a host pays nothing for an editor left open.
bool TWNDLAudioProcessorEditor::picture_changing()
{
    bool moving = ! lastframequiet.load() || logowipe.load() > -0.3f;
    for (const auto& l : levels)
        moving = moving || l.load() != 0.0f;

    auto& in = framekept;
    in.begin();
    in << (float) window_width.load() << (float) window_height.load() << last_render_scale.load()
       << ui_scales.current() << (float) (clockseconds() % 86400) << (float) hover.load()
       << (postfeedbackstate.load() ? 1.0f : 0.0f) << (holdstate.load() ? 1.0f : 0.0f)
       << (oversamplingstate.load() ? 1.0f : 0.0f) << (float) syncmode.load() << (wholeprograms.load() ? 1.0f : 0.0f)
       << (everypass.load() ? 1.0f : 0.0f) << audioprocessor.readouts.hostbpm.load();
    for (int i = 0; i < knobcount; ++i)
        in << knobs[(size_t) i].value.load() << modulatedposition (i);
    in << (float) pitchglyphcount.load() << (float) timeglyphcount.load();
    for (const auto& g : pitchglyphs)
        in << (float) g.load();
    for (const auto& g : timeglyphs)
        in << (float) g.load();
    const auto& marks = audioprocessor.model.marks;
    for (int i = 0; i < hostmarks::count; ++i)
        for (const auto& mark : { marks.mapping (i), marks.automated (i) })
            in << (mark ? (float) (mark->getARGB() >> 8) : -1.0f) << (mark ? (float) (mark->getARGB() & 0xffu) : -1.0f);
    {
        const juce::ScopedLock lock (audioprocessor.debugmutex);
        const auto h = (std::uint32_t) audioprocessor.debugtext.hashCode();
        in << (float) (h & 0xffffu) << (float) (h >> 16);
    }
    return in.changed() || moving;
}
