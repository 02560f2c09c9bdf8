#include "model/parametermodel.h"

#include "state/programstore.h"
#include "state/sounds.h"

// The host state: text lines ended by line feeds, then one zero byte (the layout statereader describes). A load
// never glides: the parameters jump to the stored program. A state that does not read changes nothing.

statereader::snapshot parametermodel::snapshot() const
{
    statereader::snapshot state;
    state.current = programindex.load();
    state.hold = switches.holdtarget.load();
    state.oversampling = switches.oversamplingon;
    for (size_t p = 0; p < programs.size(); ++p)
        state.programs[p] = programstore::copyof (programs[p]);
    return state;
}

bool parametermodel::load (const void* data, int size)
{
    const auto state = statereader::textof (data, size);
    const auto fail = [this] (const juce::String& what) {
        owner.log (what.isEmpty() ? juce::String ("Error loading saved data") : "Error loading saved data: " + what);
        return false;
    };

    // A VST3 preset of one of the built-in sounds holds only the sound's key: it loads into the current program as
    // choosing it in the menu does, and every other program stays as it is.
    if (const auto key = sounds::keyofstate (state.text); key.isNotEmpty())
    {
        const int index = sounds::find (key);
        if (index < 0)
            return fail ("no built-in sound " + key);
        return loadsound (index);
    }

    std::array<pluginpreset, statereader::programcount> stored;
    for (size_t p = 0; p < programs.size(); ++p)
        stored[p] = programstore::copyof (programs[p]);
    juce::String failure;
    const auto read = statereader::read (state, stored, failure);
    if (! read)
        return fail (failure);

    endglide();
    // A randomize asked for before the state came, and not yet drawn, would overwrite the state it restores.
    randomizer.cancel();
    for (size_t p = 0; p < programs.size(); ++p)
    {
        programs[p].name = read->programs[p].name;
        for (int i = 0; i < presetvaluecount; ++i)
            programstore::set (programs[p], i, read->programs[p].values[(size_t) i]);
    }
    programindex = read->current;

    // Bring the parameters and the engine in line with the current program: each row's ramp takes the value the
    // parameter now holds at once.
    const auto& program = programs[(size_t) programindex.load()];
    for (int i = 0; i < presetvaluecount; ++i)
    {
        const auto& rowinfo = parameterrows[(size_t) i];
        const float held = setnormalized (i, rowinfo.normalize (programstore::get (program, i)));
        handover.postsnap (i, rowinfo.denormalize (held));
    }

    setnormalized (hostparameters::hold, read->hold);
    switches.holdtarget = read->hold;
    handover.post (parameterhandover::holdsnap);
    setnormalized (hostparameters::oversampling, read->oversampling ? 1.0f : 0.0f);
    // Whenever the host restores it, a session starts from its own values, not from a glide out of the last ones.
    handover.post (parameterhandover::landing);
    return true;
}
