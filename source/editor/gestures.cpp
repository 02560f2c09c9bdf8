#include "editor/editor.h"

#include "editor/knobtable.h"
#include "wavekiln/editorbase/wavekiln_x11.h"

#include <cmath>

// The pointer on the editor: which control lies under it, and what pressing, dragging, releasing, double-clicking
// and the wheel do to it. Everything reaches the processor as a normalized parameter value with the host told, and
// every gesture names its step in the processor's undo history.

namespace
{
using namespace hotarea;
constexpr int pitchknob = knobindex::pitch;

constexpr float coarse = 0.005f, fine = 0.0005f;

float roundhalfaway (float v)
{
    return std::trunc (v + std::copysign (0.5f, v));
}

bool finekeys (const juce::ModifierKeys& m)
{
    return m.isShiftDown() || m.isAltDown();
}
} // namespace

int TWNDLAudioProcessorEditor::hittest (juce::Point<int> position) const
{
    const float s = ui_scales.current();
    const float x = (float) position.x / s, y = (float) position.y / s;

    // The lower-left panel decides on its own.
    if (x >= 9.0f && x <= 160.0f && y >= 335.0f && y <= 456.0f)
    {
        if (x <= 50.0f && y <= 378.0f)
            return hold;
        if (y >= 382.0f && y <= 402.0f && x <= 119.0f)
            return quality;
        if (y >= 406.0f)
            return logo;
        return nothing;
    }

    // The POST/PRE switch bounces with the ping-pong knob.
    const float switchy = y - knobtable::designheight * knobs[knobindex::pingpong].offset.load();
    if (x >= 336.0f && x <= 381.0f && switchy >= 380.0f && switchy <= 421.0f)
        return pingpongmode;

    // Where knobs overlap, the later one in the table wins; the clock is never hit.
    for (int i = knobcount - 1; i >= 1; --i)
    {
        const auto& k = knobs[(size_t) i];
        const float r = k.size * knobtable::designheight / 2.0f;
        const float cx = k.x * knobtable::designwidth + r;
        const float cy = (k.y + k.offset.load()) * knobtable::designheight - r;
        if (std::sqrt ((cx - x) * (cx - x) + (cy - y) * (cy - y)) <= r)
            return i;
    }
    return nothing;
}

void TWNDLAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    if (last_render_scale.load() < 0.0f)
    {
        hover = nothing;
        return;
    }
    const int before = hover.load();
    hover = hittest (e.getPosition());
    if (hover.load() == logo && before != logo && logowipe.load() <= -0.3f)
        logowipe = 0.19f;
}

void TWNDLAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    hover = nothing;
}

void TWNDLAudioProcessorEditor::toggle (std::atomic<bool>& mirror, int index, const char* on, const char* off)
{
    mirror = ! mirror.load();
    parameter (index).setValueNotifyingHost (mirror.load() ? 1.0f : 0.0f);
    audioprocessor.end_transaction (mirror.load() ? on : off);
}

void TWNDLAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A second button pressed during a drag changes nothing: the drag stays with its knob, and no menu opens over
    // it.
    if (last_render_scale.load() < 0.0f || dragging)
        return;

    // What lies under the press, not under the last move: a press where the pointer rests after a menu closed (or
    // when a host passed no move before it) has had no move to tell.
    hover = hittest (e.getPosition());
    if (e.mods.isRightButtonDown())
    {
        juce::Component::SafePointer<TWNDLAudioProcessorEditor> editor (this);
        // Opened at the press, down and to the right unless the screen's edge forbids; without a target JUCE
        // opens a menu towards the screen's centre, up and to the left of a pointer in the lower right.
        const auto at = e.getScreenPosition();
        const auto options = juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 });
        buildmenu().showMenuAsync (options, [editor] (int id) {
            // Dismissed (0), the help text (-1), or an editor already gone: nothing happens.
            if (id > 0 && editor != nullptr)
                editor->menuresult (id);
        });
        // The menu's window goes to the display now, not with whatever call on the display comes next.
        wavekiln_x11::run_queue (true);
        return;
    }
    if (! e.mods.isLeftButtonDown())
        return;

    held = hover.load();
    dragging = false;
    if (held >= 1)
    {
        auto& k = knobs[(size_t) held];
        dragstart = k.value.load();
        dragslack = 0.0f;
        audioprocessor.begin_transaction();
        parameter (k.paramindex).beginChangeGesture();
        audioprocessor.model.fixrow (k.paramindex);
        pressposition = e.getScreenPosition();
        e.source.enableUnboundedMouseMovement (true);
        dragging = true;
        return;
    }

    switch (held)
    {
        case hold: toggle (holdstate, hostparameters::hold, "Hold", "Unhold"); break;
        case quality: toggle (oversamplingstate, hostparameters::oversampling, "Turned oversampling on", "Turned oversampling off"); break;
        case pingpongmode: toggle (postfeedbackstate, row::pingpostfeedback, "Pingpong post feedback", "Pingpong pre feedback"); break;
        default: break; // the logo acts on the release
    }
}

void TWNDLAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Only the left button drags, the knob it pressed, wherever the pointer goes; a press elsewhere than on a knob
    // drags nothing.
    if (! dragging || ! e.mods.isLeftButtonDown() || held < 1)
        return;
    const int index = held;
    const auto& k = knobs[(size_t) index];

    // Up and right raise the value.
    const int d = e.getDistanceFromDragStartY() - e.getDistanceFromDragStartX();
    const float f = index == pitchknob ? 0.2f : 1.0f;

    // Fine mode follows the keys on every event; the reference moves so that the value does not jump.
    const bool wantfine = finekeys (e.mods);
    if (wantfine && ! finemode)
    {
        finemode = true;
        dragstart -= (coarse - fine) * f * (float) d;
    }
    else if (! wantfine && finemode)
    {
        finemode = false;
        dragstart += (coarse - fine) * f * (float) d;
    }

    const float step = (float) d * (finemode ? fine : coarse) * f;
    const float c = (float) ((double) dragstart - (double) step);
    const float u = c - dragslack;
    const bool ctrl = e.mods.isCtrlDown();

    if (index == pitchknob && ! ctrl)
        parameter (row::pitch).setValueNotifyingHost (roundhalfaway (48.0f * u) / 48.0f);
    else if (k.paramindex == row::time && ctrl)
        parameter (row::sync).setValueNotifyingHost ((1.0f + 15.0f * std::max (u, 0.0f)) / 16.0f);
    else if (k.paramindex == row::time)
    {
        if (syncmode.load() > 0)
            parameter (row::sync).setValueNotifyingHost (0.0f);
        parameter (row::time).setValueNotifyingHost (u);
    }
    else
        parameter (k.paramindex).setValueNotifyingHost (u);

    // The value may overshoot an end by 0.1 and then stays there; beyond that the slack follows, so that turning
    // back leaves the end after at most 0.1 of travel.
    dragslack = std::min (std::max (dragslack, c - 1.1f), c + 0.1f);
}

void TWNDLAudioProcessorEditor::enddrag (juce::MouseInputSource source, bool putback)
{
    dragging = false;
    const auto& k = knobs[(size_t) held];
    audioprocessor.end_transaction ((k.value.load() - dragstart >= 0.0f ? "Increased " : "Decreased ") + k.name);
    parameter (k.paramindex).endChangeGesture();
    source.enableUnboundedMouseMovement (false);
    if (putback)
        juce::Desktop::setMousePosition (pressposition);
}

void TWNDLAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // A drag ends with the last button that comes up, whichever it is: with a second button pressed during the
    // drag, the one release the editor hears carries that button's flags.
    if (dragging)
    {
        enddrag (e.source, true);
        return;
    }
    if (last_render_scale.load() < 0.0f || ! e.mods.isLeftButtonDown())
        return;

    // No moves arrive while a button is held: look again where it was released.
    const int before = hover.load();
    hover = hittest (e.getPosition());
    if (hover.load() != logo)
        return;
    if (before == logo)
        openpage (juce::URL (TWNDL_WEBSITE));
    else if (logowipe.load() <= -0.3f)
        logowipe = 0.19f;
}

void TWNDLAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    const int index = hover.load();
    if (index < 1)
        return;
    const auto& k = knobs[(size_t) index];
    parameter (k.paramindex).setValueNotifyingHost (k.resetvalue);
    if (k.paramindex == row::time)
        parameter (row::sync).setValueNotifyingHost (0.0f);
    audioprocessor.end_transaction ("Reset " + k.name);
}

void TWNDLAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float w = wheel.deltaY;
    if (w == 0.0f)
        return;
    const int index = hover.load();
    if (index == pitchknob && ! e.mods.isCtrlDown())
    {
        // One semitone per wheel event, whatever its size.
        const float v = knobs[(size_t) index].value.load();
        parameter (row::pitch).setValueNotifyingHost (roundhalfaway (48.0f * v + (w > 0.0f ? 1.0f : -1.0f)) / 48.0f);
        return;
    }
    if (index < 1)
        return;
    const auto& k = knobs[(size_t) index];
    parameter (k.paramindex).setValueNotifyingHost (k.value.load() + w * (finekeys (e.mods) ? 0.03f : 0.2f));
}
