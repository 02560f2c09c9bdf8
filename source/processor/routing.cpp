#include "processor/processor.h"

#include "state/programstore.h"

#include <cmath>

void TWNDLAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    route (hostparameters::indexof (parameterID), newValue);
}

void TWNDLAudioProcessor::sethostvalue (int index, float normalized) noexcept
{
    if (index < 0 || index >= parametercount)
        return;
    auto* parameter = parameterobjects[(size_t) index];
    parameter->setValue (normalized);
    route (index, parameter->convertFrom0to1 (parameter->getValue()));
}

void TWNDLAudioProcessor::route (int index, float newValue)
{
    // A host that sends a non-number leaves everything as it was.
    if (index < 0 || index >= parametercount || ! std::isfinite (newValue))
        return;
    if (index == oversamplingindex)
        oversamplingchosen = true;
    if (routed[(size_t) index].exchange (newValue) == newValue)
        return;

    if (index == holdindex)
    {
        // Switching hold on twice must not restart its ramp.
        const float h = newValue > 0.5f ? 1.0f : 0.0f;
        if (juce::approximatelyEqual (h, switches.holdtarget.load()))
            return;
        switches.holdtarget = h;
        handover.post (parameterhandover::hold);
        return;
    }

    if (index == oversamplingindex)
    {
        switches.oversamplingon = newValue > 0.5f;
        handover.post (parameterhandover::oversampling);
        return;
    }

    if (index == randomizeindex)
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

void TWNDLAudioProcessor::takeparameterchanges (bool atonce)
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
