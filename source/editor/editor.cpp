#include "editor/editor.h"

#include "editor/knobtable.h"

#include <cmath>

// Where the knob table meets the preset rows: each named knob shows the row of its name.
static_assert (knobtable::places[knobindex::clock].row == -1);
static_assert (knobtable::places[knobindex::feedback].row == row::feedback);
static_assert (knobtable::places[knobindex::time].row == row::time);
static_assert (knobtable::places[knobindex::modfrequency].row == row::modfreq);
static_assert (knobtable::places[knobindex::modamount].row == row::modamp);
static_assert (knobtable::places[knobindex::wet].row == row::wet);
static_assert (knobtable::places[knobindex::pingpong].row == row::pingpong);
static_assert (knobtable::places[knobindex::pitch].row == row::pitch);
static_assert (knobtable::places[knobindex::chew].row == row::chew);
static_assert (knobtable::places[knobindex::reverse].row == row::reverse);
static_assert (knobtable::places[knobindex::lowpass].row == row::lowpass);

namespace
{
// What the menu's foot says about each knob, before it is wrapped to the menu's width.
const char* const knobhelp[] = {
    "",
    "The amount of the output that goes back into the input.\nWhen turned all the way an infinite delay is created.",
    "The amount of time before the signal repeats in milliseconds.\nCan be BPM synced by holding CTRL while dragging.",
    "Frequency of LFO on the delay time.",
    "Amplitude of LFO on the delay time.",
    "Mix between the processed and unprocessed signal.",
    "Shortens the initial delay for the left or right channels.\nIf set to 'PRE' this also affects the feedback, "
    "creating interesting polyrythmic patterns.",
    "Changes the pitch (in semitones) of a pitch shifting effect, applied with each repeat of the signal.\nCan be set "
    "to a microtonal value by holding CTRL while dragging.",
    "An effect which adds gating and harmonics, applied on every repeat to create a \"chewing\" effect.\nAlso exists "
    "as an independent plugin under the name SKWZ.",
    "Blends between forward and reversed versions of the delay.",
    "Applies a low-pass filter, reducing higher frequencies with every repeat.",
};
} // namespace

TWNDLAudioProcessorEditor::TWNDLAudioProcessorEditor (TWNDLAudioProcessor& owner, int count, pluginpreset program)
    : juce::AudioProcessorEditor (owner), wavekiln_gui (this, &owner), audioprocessor (owner)
{
    width = (int) knobtable::designwidth;
    height = (int) knobtable::designheight;
    default_scale = 1.0f;
    ui_scale_step = 0.25f;
    show_banner = true;
    scalable = true;
    support_email = TWNDL_SUPPORT_EMAIL;

    for (size_t i = 0; i < knobtable::places.size(); ++i)
    {
        const auto& place = knobtable::places[i];
        auto& k = knobs[i];
        k.x = place.x;
        k.y = place.y;
        k.size = place.size;
        k.thickness = place.thickness;
        k.lineheight = place.lineheight;
        k.key = (float) place.key / 16.0f;
        k.paramindex = place.row;
        k.description = knobhelp[i];
        if (place.row < 0)
            continue;

        const auto& rowinfo = parameterrows[(size_t) place.row];
        k.id = rowinfo.id;
        k.name = rowinfo.name;
        k.rangemin = rowinfo.rangemin;
        k.rangemax = rowinfo.rangemax;
        k.value = (program.values[(size_t) place.row] - k.rangemin) / (k.rangemax - k.rangemin);
        k.resetvalue = (rowinfo.defaultval - k.rangemin) / (k.rangemax - k.rangemin);
        listen (k.id);
    }

    oversamplingstate = owner.model.switches.oversamplingon.load();
    holdstate = owner.model.switches.holdtarget.load() > 0.5f;
    if (count > row::sync)
    {
        postfeedbackstate = program.values[row::pingpostfeedback] > 0.5f;
        timevalue = program.values[row::time];
        syncmode = (int) program.values[row::sync];
    }
    recalclabels();

    for (const auto* id : { "oversampling", "hold", "pingpostfeedback", "sync" })
        listen (id);

    levelfollower.reset (0.0, 0.9, 1);
    openpage = [] (const juce::URL& page) { page.launchInDefaultBrowser(); };
    look_n_feel = &lookandfeel;
    init_gui();
}

TWNDLAudioProcessorEditor::~TWNDLAudioProcessorEditor()
{
    // A drag still open when the editor goes (the host closed it under the pointer) ends as its release would, so
    // the host's gesture and the undo step close.
    if (dragging)
        enddrag (juce::Desktop::getInstance().getMainMouseSource(), false);
    // An open menu answers "dismissed", which changes nothing, before its look goes away with the editor.
    juce::PopupMenu::dismissAllActiveMenus();
    shutdown();
}

juce::RangedAudioParameter& TWNDLAudioProcessorEditor::parameter (int index) const
{
    // The processor's parameters are in host order.
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (audioprocessor.getParameters()[index]);
    jassert (p != nullptr);
    return *p;
}

void TWNDLAudioProcessorEditor::listen (const juce::String& id)
{
    audioprocessor.paramtree.addParameterListener (id, this);
    listened_ids.push_back (id);
}

void TWNDLAudioProcessorEditor::paint (juce::Graphics&)
{
    // Every pixel comes from OpenGL.
}

void TWNDLAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    switch (const int index = hostparameters::indexof (parameterID))
    {
        case hostparameters::oversampling: oversamplingstate = newValue > 0.5f; break;
        case hostparameters::hold: holdstate = newValue > 0.5f; break;
        case row::pingpostfeedback: postfeedbackstate = newValue > 0.5f; break;
        case row::sync:
            syncmode = (int) newValue;
            recalclabels();
            break;
        case row::time:
            timevalue = newValue;
            recalclabels();
            break;
        default:
            for (int i = 0; i < knobcount; ++i)
            {
                auto& k = knobs[(size_t) i];
                if (index < 0 || k.paramindex != index)
                    continue;
                k.value = (newValue - k.rangemin) / (k.rangemax - k.rangemin);
                if (index == row::pitch)
                    recalclabels();
                break;
            }
    }
}

void TWNDLAudioProcessorEditor::timerCallback()
{
    // Once the first picture is up, the menu's font is looked up, so that the first right-click does not wait for it.
    if (frames.load() > 0)
        lookandfeel.family();

    if (logowipe.load() > -0.3f)
        logowipe = (float) ((double) logowipe.load() - 0.023);

    // The bounce follows the dry input's level since the last tick, lifted where the mix is mostly dry.
    const auto taken = audioprocessor.readouts.takelevel();
    if (taken.count > 0)
    {
        // A level that is not a number (garbage from a host) counts as silence: once in the follower it would stay
        // there, and every label and knob that bounces with it would vanish.
        const float rms = std::sqrt (taken.sum / (float) taken.count);
        const float wet = knobs[knobindex::wet].value.load();
        const float heard = wet > 0.4f ? rms / wet : rms * 2.5f;
        level = std::isfinite (heard) ? heard : 0.0f;
    }
    else
    {
        level *= 0.9f;
    }
    const int slot = (levelindex.load() + 1) % (int) levels.size();
    // Below a ten-thousandth the bounce moves a label by less than a hundredth of a pixel: ending it there lets a
    // picture left alone settle, instead of drawing sub-pixel moves for half a minute while the level dies away.
    const float followed = levelfollower.nextvalue (level, 0);
    levels[(size_t) slot] = std::abs (followed) < 1.0e-4f ? 0.0f : followed;
    levelindex = slot;

    if (scale_changed.load())
        update_scale();
    tick();
}
