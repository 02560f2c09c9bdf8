#include "processor/processor.h"

// A host's modulation: an offset on top of a row's value that moves what the engine hears, through the row's own
// ramp as automation does, without touching the value the host, the programs and the state hold.

bool TWNDLAudioProcessor::modulatable (int index) const
{
    return index >= 0 && index < presetvaluecount && parameterrows[(size_t) index].valuekind == continuous;
}

void TWNDLAudioProcessor::sethostmodulation (int index, double amount) noexcept
{
    if (! modulatable (index) || ! std::isfinite (amount))
        return;
    // The host's amount is in the parameter's own units, the rows' ranges are linear.
    const auto& r = parameterrows[(size_t) index];
    const float offset = (float) juce::jlimit (-1.0, 1.0, amount / (double) (r.rangemax - r.rangemin));
    if (modulation[(size_t) index].exchange (offset) != offset)
        handover.retake (index);
}

float TWNDLAudioProcessor::modulated (int row, float real) const noexcept
{
    const float offset = modulation[(size_t) row].load (std::memory_order_relaxed);
    if (offset == 0.0f)
        return real;
    const auto& r = parameterrows[(size_t) row];
    return r.denormalize (juce::jlimit (0.0f, 1.0f, r.normalize (real) + offset));
}
