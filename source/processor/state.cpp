#include "processor/processor.h"

#include "state/programstore.h"
#include "state/sounds.h"
#include "state/statereader.h"
#include "state/statewriter.h"

// The host state: text lines ended by line feeds, then one zero byte (the layout statereader describes). A load
// never glides: the parameters jump to the stored program. A state that does not read changes nothing.

void TWNDLAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    statereader::snapshot state;
    state.current = programindex.load();
    state.hold = switches.holdtarget.load();
    state.oversampling = switches.oversamplingon;
    for (size_t p = 0; p < programs.size(); ++p)
        state.programs[p] = programstore::copyof (programs[p]);
    juce::MemoryOutputStream stream (destData, false);
    stream.writeString (statewriter::text (state));
}

void TWNDLAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's formats have no way to hear of a failure; the plug-in stays as it was.
    loadstate (data, sizeInBytes);
}

bool TWNDLAudioProcessor::loadstate (const void* data, int size)
{
    const auto state = statereader::textof (data, size);
    const auto fail = [this] (const juce::String& what) {
        debug (what.isEmpty() ? juce::String ("Error loading saved data") : "Error loading saved data: " + what);
        return false;
    };

    // A VST3 preset of one of the built-in sounds holds only the sound's key: it loads into the current program as
    // choosing it in the menu does, and every other program stays as it is.
    if (const auto key = sounds::keyofstate (state.text); key.isNotEmpty())
    {
        const int index = sounds::find (key);
        if (index < 0)
            return fail ("no built-in sound " + key);
        started = true;
        return loadsound (index);
    }

    std::array<pluginpreset, statereader::programcount> current;
    for (size_t p = 0; p < programs.size(); ++p)
        current[p] = programstore::copyof (programs[p]);
    juce::String failure;
    const auto snapshot = statereader::read (state, current, failure);
    if (! snapshot)
        return fail (failure);

    started = true;
    endglide();
    // A randomize asked for before the state came, and not yet drawn, would overwrite the state it restores.
    randomizer.cancel();
    for (size_t p = 0; p < programs.size(); ++p)
    {
        programs[p].name = snapshot->programs[p].name;
        for (int i = 0; i < presetvaluecount; ++i)
            programstore::set (programs[p], i, snapshot->programs[p].values[(size_t) i]);
    }
    programindex = snapshot->current;

    // Bring the parameters and the engine in line with the current program.
    const auto& program = programs[(size_t) programindex.load()];
    for (int i = 0; i < presetvaluecount; ++i)
    {
        const auto& rowinfo = parameterrows[(size_t) i];
        setnormalized (i, rowinfo.normalize (programstore::get (program, i)));
        snaprow (i, rowinfo.denormalize (parameterobjects[(size_t) i]->getValue()));
    }

    setnormalized (holdindex, snapshot->hold);
    switches.holdtarget = snapshot->hold;
    snaphold();
    setnormalized (oversamplingindex, snapshot->oversampling ? 1.0f : 0.0f);
    // Whenever the host restores it, a session starts from its own values, not from a glide out of the last ones.
    landall();
    return true;
}
