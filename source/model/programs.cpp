#include "model/parametermodel.h"

#include "state/presettext.h"
#include "state/programstore.h"
#include "state/sounds.h"
#include "state/statewriter.h"

// The twenty programs. Switching glides the parameters to the new program: each tick covers 36 % of the remaining
// way, and the sixteenth sets the exact values. A program also reads and writes itself as one line of text: the
// state version, then the twelve values in row order, each followed by the separator (the editor copies and
// pastes these through the clipboard, also between instances).

namespace
{
constexpr float glidedecay = 0.64f;
constexpr float glidestepsize = 0.36f;
constexpr float glideend = 0.001f;

bool valid (int index)
{
    return index >= 0 && index < parametermodel::programcount;
}
} // namespace

juce::String parametermodel::programname (int index) const
{
    return valid (index) ? programs[(size_t) index].name : juce::String();
}

void parametermodel::renameprogram (int index, const juce::String& name)
{
    // A line break in a name would shift every following line of the saved state.
    if (valid (index))
        programs[(size_t) index].name = name.replaceCharacters ("\r\n", "  ");
}

pluginpreset parametermodel::program (int index) const
{
    return valid (index) ? programstore::copyof (programs[(size_t) index]) : pluginpreset();
}

void parametermodel::selectprogram (int index)
{
    if (! valid (index) || index == programindex)
        return;
    owner.beginstep ("Changed preset to " + programs[(size_t) index].name);
    beginglide (current());
    programindex = index;
    finishglide();
}

bool parametermodel::loadsound (int index)
{
    const auto& all = sounds::library();
    if (index < 0 || index >= (int) all.size())
        return false;
    const auto& s = all[(size_t) index];

    // Into the current program, as a switch to a program holding the sound would: one undo step, named after it.
    owner.beginstep ("Loaded sound " + s.name);
    auto& program = programs[(size_t) programindex.load()];
    beginglide (programstore::copyof (program));
    for (int i = 0; i < presetvaluecount; ++i)
        programstore::set (program, i, s.values[(size_t) i]);
    lastsound = index;
    finishglide();
    return true;
}

int parametermodel::loadedsound() const
{
    const int index = lastsound.load();
    const auto& all = sounds::library();
    if (index < 0 || index >= (int) all.size())
        return -1;
    // Ticked until a knob moves.
    const auto values = programstore::valuesof (programs[(size_t) programindex.load()]);
    return sounds::holds (values, all[(size_t) index]) ? index : -1;
}

void parametermodel::beginglide (const pluginpreset& previous)
{
    const bool running = glidestage >= glideend;
    glidestage = 1.0f;
    for (int j = 0; j < presetvaluecount; ++j)
    {
        // A switch during a glide continues from the values the glide has reached.
        if (! running || glidefixed[(size_t) j])
            glidevalues[(size_t) j] = parameterrows[(size_t) j].normalize (programstore::get (previous, j));
        glidefixed[(size_t) j] = false;
    }
}

void parametermodel::finishglide()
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
    owner.glidestarted();
}

void parametermodel::endglide()
{
    owner.glidestopped();
    glidestage = 0.0f;
    for (auto& fixed : glidefixed)
        fixed = false;
}

parametermodel::glidestep parametermodel::tick()
{
    if (glidestage.load() == 0.0f)
        return glideidle;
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
        g = last ? target : g + (target - g) * glidestepsize;
        setnormalized (i, g);
    }

    if (! last)
        return gliding;
    glidestage = 0.0f;
    return glidefinished;
}

juce::String parametermodel::programtext (int index, char separator) const
{
    if (! valid (index))
        return {};
    return presettext::write (programstore::valuesof (programs[(size_t) index]), separator, statewriter::version);
}

void parametermodel::pasteprogram (const juce::String& text, int index, char separator, bool report)
{
    if (! valid (index))
        return;

    // Read whole before any of it is stored: the engine never sees a program half written. After a failure the
    // program's own text is read back, which sets the current program's parameters to the same values again.
    std::array<float, presetvaluecount> values {};
    juce::String failure;
    if (! presettext::read (text, separator, values, failure))
    {
        if (report)
            owner.log (failure.isEmpty() ? juce::String ("Error loading saved data") : "Error loading saved data: " + failure);
        pasteprogram (programtext (index, ','), index, ',', false);
        return;
    }
    // A paste into the program a glide is heading for replaces where it heads: the glide ends first.
    if (index == programindex)
        endglide();
    auto& program = programs[(size_t) index];
    for (int i = 0; i < presetvaluecount; ++i)
        programstore::set (program, i, values[(size_t) i]);

    if (index == programindex)
        for (int i = 0; i < presetvaluecount; ++i)
            setnormalized (i, parameterrows[(size_t) i].normalize (programstore::get (program, i)));
}
