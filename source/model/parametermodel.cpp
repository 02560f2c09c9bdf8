#include "model/parametermodel.h"

#include "engine/delayengine.h"
#include "state/programstore.h"
#include "state/randomize.h"

#include <cmath>

// A value's way in: routed to the switches or a row's target, kept in the current program, and handed to the
// engine at the start of the next block.

parametermodel::parametermodel (host& h, const std::array<float, parametercount>& initial) : owner (h)
{
    for (size_t i = 0; i < programs.size(); ++i)
        programs[i].name = "Program " + juce::String ((int) i + 1);
    for (size_t i = 0; i < initial.size(); ++i)
        routed[i] = initial[i];
    for (int i = 0; i < presetvaluecount; ++i)
        handover.seed (i, initial[(size_t) i]);
    switches.holdtarget = initial[hostparameters::hold] > 0.5f ? 1.0f : 0.0f;
    switches.oversamplingon = initial[hostparameters::oversampling] > 0.5f;
}

void parametermodel::set (int index, float newValue) noexcept
{
    // A host that sends a non-number leaves everything as it was.
    if (index < 0 || index >= parametercount || ! std::isfinite (newValue))
        return;
    if (index == hostparameters::oversampling)
        chosen = true;
    if (routed[(size_t) index].exchange (newValue) == newValue)
        return;

    if (index == hostparameters::hold)
    {
        // Switching hold on twice must not restart its ramp.
        const float h = newValue > 0.5f ? 1.0f : 0.0f;
        if (juce::approximatelyEqual (h, switches.holdtarget.load()))
            return;
        switches.holdtarget = h;
        handover.post (parameterhandover::hold);
        return;
    }

    if (index == hostparameters::oversampling)
    {
        switches.oversamplingon = newValue > 0.5f;
        handover.post (parameterhandover::oversampling);
        return;
    }

    if (index == hostparameters::randomize)
    {
        // Eleven notifying parameter changes: never on the audio thread, where host automation would run them.
        if (newValue > 0.5f)
            randomizer.request();
        return;
    }

    if (index == row::pingpostfeedback)
        handover.post (parameterhandover::reversesync);

    handover.posttarget (index, newValue);

    // During a program glide the intermediate values must not overwrite the program being glided to.
    if (glidestage.load() < 0.001f || glidefixed[(size_t) index].load())
        programstore::set (programs[(size_t) programindex.load()], index, newValue);
}

float parametermodel::setnormalized (int index, float normalized)
{
    return owner.publish (index, juce::jlimit (0.0f, 1.0f, normalized));
}

bool parametermodel::modulatable (int index) const noexcept
{
    return index >= 0 && index < presetvaluecount && parameterrows[(size_t) index].valuekind == continuous;
}

void parametermodel::sethostmodulation (int index, double amount) noexcept
{
    if (! modulatable (index) || ! std::isfinite (amount))
        return;
    // The host's amount is in the parameter's own units, the rows' ranges are linear.
    const auto& r = parameterrows[(size_t) index];
    const float offset = (float) juce::jlimit (-1.0, 1.0, amount / (double) (r.rangemax - r.rangemin));
    if (modulation[(size_t) index].exchange (offset) != offset)
        handover.retake (index);
}

float parametermodel::modulated (int row, float real) const noexcept
{
    const float offset = modulation[(size_t) row].load (std::memory_order_relaxed);
    if (offset == 0.0f)
        return real;
    const auto& r = parameterrows[(size_t) row];
    return r.denormalize (juce::jlimit (0.0f, 1.0f, r.normalize (real) + offset));
}

void parametermodel::take (delayengine& engine, bool atonce) noexcept
{
    const auto flags = handover.take();
    if (flags == 0)
        return;

    // A loaded state is a new sound, not a move: the delay times, the modulation depth and the ping-pong land on
    // it as on the first block after a reset, while the line keeps what it holds.
    if (parameterhandover::has (flags, parameterhandover::landing))
    {
        atonce = true;
        engine.land();
    }

    for (int i = 0; i < presetvaluecount; ++i)
        if (parameterhandover::has (flags, 1u << i))
            engine.settarget (i, modulated (i, handover.target (i)),
                              atonce || parameterhandover::has (flags, 1u << (i + parameterhandover::snapshift)));

    if (parameterhandover::has (flags, parameterhandover::holdsnap)
        || parameterhandover::has (flags, parameterhandover::hold))
        engine.sethold (switches.holdtarget.load(),
                        atonce || parameterhandover::has (flags, parameterhandover::holdsnap));

    // Switching the ping-pong mode lines up the reverse cycles of all channels, taking them from the side the
    // ping-pong leaves at full length.
    if (parameterhandover::has (flags, parameterhandover::reversesync))
        engine.syncreverse();

    if (parameterhandover::has (flags, parameterhandover::oversampling))
        engine.setoversampling (switches.oversamplingon);
}

void parametermodel::randomize()
{
    if (! owner.running())
        return;
    const auto setting = ::randomize (rng);
    for (int r = 0; r < presetvaluecount; ++r)
        if (const auto value = setting[(size_t) r])
            setnormalized (r, *value);
}
