#include "processor/processor.h"

#include "state/programstore.h"
#include "state/sounds.h"


// The twenty programs behind the JUCE program interface. Switching glides the parameters to the new program on a
// 33 ms timer: each tick covers 36 % of the remaining way, and the sixteenth sets the exact values.

namespace
{
constexpr int programcount = 20;
constexpr int glideinterval = 33;
constexpr float glidedecay = 0.64f;
constexpr float glidestep = 0.36f;
constexpr float glideend = 0.001f;

bool valid (int index)
{
    return index >= 0 && index < programcount;
}
} // namespace

int TWNDLAudioProcessor::getNumPrograms()
{
    return programcount;
}

int TWNDLAudioProcessor::getCurrentProgram()
{
    return programindex;
}

const juce::String TWNDLAudioProcessor::getProgramName (int index)
{
    return valid (index) ? programs[(size_t) index].name : juce::String();
}

void TWNDLAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    // A line break in a name would shift every following line of the saved state.
    if (valid (index))
        programs[(size_t) index].name = newName.replaceCharacters ("\r\n", "  ");
}

void TWNDLAudioProcessor::setCurrentProgram (int index)
{
    if (index >= firstsoundprogram)
    {
        loadsound (index - firstsoundprogram);
        return;
    }
    if (! valid (index) || index == programindex)
        return;

    glideclose.stopTimer();
    undomanager.beginNewTransaction ("Changed preset to " + programs[(size_t) index].name);
    beginglide (programstore::copyof (programs[(size_t) programindex.load()]));
    programindex = index;
    finishglide();
}

bool TWNDLAudioProcessor::loadsound (int index)
{
    const auto& all = sounds::library();
    if (index < 0 || index >= (int) all.size())
        return false;
    const auto& s = all[(size_t) index];

    // Into the current program, as a switch to a program holding the sound would: one undo step, named after it.
    glideclose.stopTimer();
    undomanager.beginNewTransaction ("Loaded sound " + s.name);
    auto& program = programs[(size_t) programindex.load()];
    beginglide (programstore::copyof (program));
    for (int i = 0; i < presetvaluecount; ++i)
        programstore::set (program, i, s.values[(size_t) i]);
    lastsound = index;
    finishglide();
    return true;
}

int TWNDLAudioProcessor::loadedsound() const
{
    const int index = lastsound.load();
    const auto& all = sounds::library();
    if (index < 0 || index >= (int) all.size())
        return -1;
    // Ticked until a knob moves.
    const auto values = programstore::valuesof (programs[(size_t) programindex.load()]);
    return sounds::holds (values, all[(size_t) index]) ? index : -1;
}

void TWNDLAudioProcessor::beginglide (const pluginpreset& previous)
{
    const bool gliding = glidestage >= glideend;
    glidestage = 1.0f;
    for (int j = 0; j < presetvaluecount; ++j)
    {
        // A switch during a glide continues from the values the glide has reached.
        if (! gliding || glidefixed[(size_t) j])
            glidevalues[(size_t) j] = parameterrows[(size_t) j].normalize (programstore::get (previous, j));
        glidefixed[(size_t) j] = false;
    }
}

void TWNDLAudioProcessor::finishglide()
{
    const auto& next = programs[(size_t) programindex.load()];
    for (int l = 0; l < presetvaluecount; ++l)
    {
        const auto& rowinfo = parameterrows[(size_t) l];
        if (rowinfo.valuekind != toggle)
            continue;
        glidefixed[(size_t) l] = true;
        setnormalized (l, rowinfo.normalize (programstore::get (next, l)));
    }
    if (! isTimerRunning())
        startTimer (glideinterval);
}

void TWNDLAudioProcessor::endglide()
{
    stopTimer();
    glidestage = 0.0f;
    for (auto& fixed : glidefixed)
        fixed = false;
}

void TWNDLAudioProcessor::timerCallback()
{
    glidestage = glidestage * glidedecay;
    const bool last = glidestage < glideend;
    const auto& program = programs[(size_t) programindex.load()];

    for (int i = 0; i < presetvaluecount; ++i)
    {
        if (glidefixed[(size_t) i])
            continue;
        const auto& rowinfo = parameterrows[(size_t) i];
        const float target = rowinfo.normalize (programstore::get (program, i));
        auto& g = glidevalues[(size_t) i];
        g = last ? target : g + (target - g) * glidestep;
        setnormalized (i, g);
    }

    if (last)
    {
        glidestage = 0.0f;
        glideclose.startTimer (100);
        stopTimer();
    }
}
