#include "processor/processor.h"

#include "processor/programstore.h"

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
    if (! valid (index) || index == programindex)
        return;

    undomanager.beginNewTransaction ("Changed preset to " + programs[(size_t) index].name);

    const bool gliding = glidestage >= glideend;
    const auto& previous = programs[(size_t) programindex.load()];
    for (int j = 0; j < presetvaluecount; ++j)
    {
        // A switch during a glide continues from the values the glide has reached.
        if (! gliding || glidefixed[(size_t) j])
            glidevalues[(size_t) j] = paramtable.specs[(size_t) j].normalize (programstore::get (previous, j));
        glidefixed[(size_t) j] = false;
    }

    programindex = index;

    const auto& next = programs[(size_t) index];
    for (int l = 0; l < presetvaluecount; ++l)
    {
        const auto& rowinfo = paramtable.specs[(size_t) l];
        if (rowinfo.valuekind != toggle)
            continue;
        glidefixed[(size_t) l] = true;
        setnormalized (l, rowinfo.normalize (programstore::get (next, l)));
    }

    const bool running = glidestage > 0.0f;
    glidestage = 1.0f;
    if (! running)
        startTimer (glideinterval);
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
        const auto& rowinfo = paramtable.specs[(size_t) i];
        const float target = rowinfo.normalize (programstore::get (program, i));
        auto& g = glidevalues[(size_t) i];
        g = last ? target : g + (target - g) * glidestep;
        setnormalized (i, g);
    }

    if (last)
    {
        glidestage = 0.0f;
        undomanager.beginNewTransaction();
        stopTimer();
    }
}
