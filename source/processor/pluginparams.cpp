/*
 * Builds the twelve parameter descriptions by joining a constant table with the values of a
 * default-constructed program. The two are matched by position alone, so the table must keep the
 * order of the `row` enum. Copies come in two kinds: assignment takes the ramps as they stand,
 * `description` starts with fresh ones.
 */
#include "processor/pluginparams.h"

namespace
{
struct rowdescription
{
    const char* id;
    const char* name;
    // The ends that `normalize` maps to 0 and 1: pitch 12 in -24..24 gives 36 / 48 = 0.75. They
    // must differ, since their difference is the divisor.
    float rangemin, rangemax;
    int valuekind;
    float ramptime;
};

// Defaults come from the default program, so they cannot disagree with it.
constexpr std::array<rowdescription, presetvaluecount> rows { {
    { "time", "Time (MS)", 0.0f, 1.0f, continuous, 0.001f },
    { "sync", "Time (Eighth note)", 0.0f, 16.0f, stepped, 0.0f },
    { "modamp", "Mod Amount", 0.0f, 1.0f, continuous, 0.001f },
    { "modfreq", "Mod Frequency", 0.0f, 1.0f, continuous, 0.0f },
    { "pingpong", "Ping Pong", -1.0f, 1.0f, continuous, 0.001f },
    { "pingpostfeedback", "Ping Post Feedback", 0.0f, 1.0f, toggle, 0.001f },
    { "feedback", "Feedback", 0.0f, 1.0f, continuous, 0.002f },
    { "reverse", "Reverse", 0.0f, 1.0f, continuous, 0.002f },
    { "chew", "Chew", 0.0f, 1.0f, continuous, 0.001f },
    { "pitch", "Pitch", -24.0f, 24.0f, continuous, 0.0f },
    { "lowpass", "Lowpass", 0.0f, 1.0f, continuous, 0.001f },
    { "wet", "Dry/Wet", 0.0f, 1.0f, continuous, 0.002f },
} };
} // namespace

pluginparams::pluginparams()
{
    const pluginpreset defaults;
    for (size_t i = 0; i < specs.size(); ++i)
    {
        auto& s = specs[i];
        s.id = rows[i].id;
        s.name = rows[i].name;
        s.rangemin = rows[i].rangemin;
        s.rangemax = rows[i].rangemax;
        s.defaultval = defaults.values[i];
        s.valuekind = rows[i].valuekind;
        s.ramptime = rows[i].ramptime;
        s.smoother.setCurrentAndTargetValue (0.0f);
    }
}

pluginparams::pluginparams (const pluginparams& other)
{
    *this = other;
}

// Atomics cannot be copied implicitly, so each is loaded and stored by itself. The ramps are read
// without synchronisation, so the source's must not be moving meanwhile.
pluginparams& pluginparams::operator= (const pluginparams& other)
{
    specs = other.specs;
    oversamplingon = other.oversamplingon.load();
    holdvalue = other.holdvalue;
    holdsmooth = other.holdsmooth;
    holdtarget = other.holdtarget.load();
    return *this;
}

int pluginparams::find (const juce::String& id) const
{
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].id == id)
            return (int) i;
    return -1;
}

pluginparams pluginparams::description() const
{
    pluginparams copy;
    copy.oversamplingon = oversamplingon.load();
    copy.holdtarget = holdtarget.load();
    // The hold ramp is placed at its target, as if it had already arrived.
    copy.holdvalue = copy.holdtarget.load();
    copy.holdsmooth.setCurrentAndTargetValue (copy.holdtarget.load());
    return copy;
}
