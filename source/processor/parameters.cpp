#include "processor/processor.h"

#include "state/converters.h"

// The fifteen host parameters: their objects, how a host's value, text or controller reaches them, and what the
// model sets on them.

namespace
{
// Names, ranges and defaults of the preset parameters come from their rows, so the host and the engine cannot
// disagree about them. Ranges stay linear: the shaping of time, frequency and cutoff lives in the converters and
// the engine.
std::unique_ptr<juce::AudioParameterFloat> floatparameter (const paramspec& row, auto totext, auto fromtext)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { row.id, 1 }, row.name, juce::NormalisableRange<float> (row.rangemin, row.rangemax),
        row.defaultval,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (totext).withValueFromStringFunction (fromtext));
}

std::unique_ptr<juce::AudioParameterBool> boolparameter (const juce::String& id, const juce::String& name,
                                                         bool defaultvalue, auto totext, auto fromtext)
{
    return std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, 1 }, name, defaultvalue,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction (totext).withValueFromStringFunction (fromtext));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TWNDLAudioProcessor::create_parameters()
{
    const auto& s = parameterrows;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatparameter (s[row::time], tolength, fromlength));
    layout.add (std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { s[row::sync].id, 1 }, s[row::sync].name, (int) s[row::sync].rangemin,
        (int) s[row::sync].rangemax, (int) s[row::sync].defaultval,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (toen).withValueFromStringFunction (fromen)));
    layout.add (floatparameter (s[row::modamp], tonormalized, fromnormalized));
    layout.add (floatparameter (s[row::modfreq], tospeed, fromspeed));
    layout.add (floatparameter (s[row::pingpong], tocenter, fromcenter));
    layout.add (boolparameter (s[row::pingpostfeedback].id, s[row::pingpostfeedback].name,
                               s[row::pingpostfeedback].defaultval > 0.5f, topost, frompost));
    layout.add (floatparameter (s[row::feedback], tonormalized, fromnormalized));
    layout.add (floatparameter (s[row::reverse], tonormalized, fromnormalized));
    layout.add (floatparameter (s[row::chew], tonormalized, fromnormalized));
    layout.add (floatparameter (s[row::pitch], topitch, frompitch));
    layout.add (floatparameter (s[row::lowpass], tocutoff, fromcutoff));
    layout.add (floatparameter (s[row::wet], tonormalized, fromnormalized));
    for (const int index : { holdindex, randomizeindex, oversamplingindex })
    {
        const auto& entry = hostparameters::list[(size_t) index];
        layout.add (boolparameter (entry.id, entry.name, entry.defaultvalue > 0.5f, tobool, frombool));
    }
    return layout;
}

std::optional<float> TWNDLAudioProcessor::valuefortext (int index, const juce::String& text) const
{
    // What each parameter's from-converter reads, in host order.
    static constexpr std::array<textkind, parametercount> kinds {
        textkind::numbers,      // time
        textkind::numbersoroff, // sync
        textkind::numbers,      // modamp
        textkind::numbers,      // modfreq
        textkind::numbersoroff, // pingpong
        textkind::postorpre,    // pingpostfeedback
        textkind::numbers,      // feedback
        textkind::numbers,      // reverse
        textkind::numbers,      // chew
        textkind::numbersoroff, // pitch
        textkind::numbersoroff, // lowpass
        textkind::numbers,      // wet
        textkind::onoff,        // hold
        textkind::onoff,        // randomize
        textkind::onoff,        // oversampling
    };
    if (index < 0 || index >= parametercount || ! names (text, kinds[(size_t) index]))
        return std::nullopt;
    return parameterobjects[(size_t) index]->getValueForText (text);
}

void TWNDLAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    model.set (hostparameters::indexof (parameterID), newValue);
}

void TWNDLAudioProcessor::sethostvalue (int index, float normalized) noexcept
{
    if (index < 0 || index >= parametercount)
        return;
    auto* parameter = parameterobjects[(size_t) index];
    parameter->setValue (normalized);
    model.set (index, parameter->convertFrom0to1 (parameter->getValue()));
}

float TWNDLAudioProcessor::publish (int index, float normalized)
{
    auto* parameter = parameterobjects[(size_t) index];
    parameter->setValue (normalized);
    parameter->sendValueChangedMessageToListeners (normalized);
    return parameter->getValue();
}

std::vector<clapadapter::extendedprocessor::remotepage> TWNDLAudioProcessor::remotepages() const
{
    // What makes the repeats first (their time, how many, how loud, how they change), then what moves them and
    // the switches. Every parameter has one place.
    return {
        { "Repeats", "Delay", { "time", "sync", "feedback", "wet", "pitch", "lowpass", "chew", "reverse" } },
        { "Movement", "Motion",
          { "modamp", "modfreq", "pingpong", "pingpostfeedback", "hold", "oversampling", "randomize", "" } },
    };
}

void TWNDLAudioProcessor::setmapping (int index, bool mapped, std::optional<juce::Colour> colour)
{
    model.marks.setmapping (index, mapped, colour);
}

void TWNDLAudioProcessor::setautomation (int index, int automation, std::optional<juce::Colour> colour)
{
    model.marks.setautomation (index, automation, colour);
}
