// The editor open while the host plays and automates. The audio thread runs blocks and changes parameters, as host
// automation does (which runs the editor's parameter callback on the audio thread too); the message thread runs the
// editor's timer, drags knobs with the mouse, switches the interface scale and makes the context again; JUCE's GL
// thread draws. This
// binary is built with ThreadSanitizer: any value those threads share without an atomic or a hand-over is reported
// and fails the run.
#include "editor/knobtable.h"
#include "editorview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
struct tempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (90.0);
        info.setIsPlaying (true);
        return info;
    }
};

void set (TWNDLAudioProcessor& p, int index, float normalized)
{
    p.getParameters()[index]->setValueNotifyingHost (normalized);
}
} // namespace

TEST (threads, editor_audio_and_automation_share_nothing_unsafely)
{
    TWNDLAudioProcessor processor;
    processor.ui_scale = 1.0;
    tempo head;
    processor.setPlayHead (&head);
    processor.setPlayConfigDetails (2, 2, 48000, 256);
    processor.prepareToPlay (48000, 256);

    editorview view (processor);
    ASSERT_TRUE (view.frames (2)) << "no frames: run on a display with OpenGL 3.2";

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; ! stop.load(); ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (0.02 * (b * 256 + i) + ch));
            // Every parameter in turn, the switches and randomize too.
            if (b % 4 == 0)
                set (processor, (b / 4) % TWNDLAudioProcessor::parametercount, (float) ((b * 37) % 100) / 99.0f);
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The mouse drags knob after knob on the message thread meanwhile.
    auto& editor = view.editor();
    const auto event = [&] (juce::Point<float> at, juce::Point<float> down, int modifiers) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (modifiers),
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now, down, now, 1, at != down);
    };
    const int left = juce::ModifierKeys::leftButtonModifier;
    for (int i = 0; i < 90; ++i)
    {
        ASSERT_TRUE (view.frames (1));
        set (processor, (i * 5) % 12, (float) (i % 10) / 9.0f);
        if (i % 30 == 15)
            editor.choose_scale (editor.ui_scales.selected() == 0 ? 1 : 0);
        // The context made again (as when a host hides and shows the editor): the GL thread registers the font
        // while the message thread resizes everything that follows the window.
        if (i % 30 == 5)
        {
            editor.context.detach();
            const int before = editor.frames.load();
            editor.context.attachTo (editor);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
            while (editor.frames.load() == before && std::chrono::steady_clock::now() < until)
                editor.update_scale();
        }

        const auto c = knobtable::centre (knobtable::places[(size_t) (1 + i % 10)]);
        const float s = editor.ui_scales.current();
        const juce::Point<float> at (c.cx * s, c.cy * s);
        editor.mouseMove (event (at, at, 0));
        editor.mouseDown (event (at, at, left));
        for (int step = 1; step <= 3; ++step)
            editor.mouseDrag (event (at + juce::Point<float> (0.0f, (float) (-7 * step)), at, left));
        editor.mouseUp (event (at + juce::Point<float> (0.0f, -21.0f), at, left));
    }
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (editor.frames.load(), 90);
}
