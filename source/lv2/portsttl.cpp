#include "lv2/portbridge.h"
#include "state/textformat.h"
#include "state/unitvalues.h"

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace lv2bridge
{
namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// One parameter as a control input port, its number in its units (the unit named, so a host shows it): the name
// and default JUCE gives its patch property, the range of that number, and for switches and steps the values a
// host can offer in a list, by the plug-in's own names.
juce::String portfor (const juce::RangedAudioParameter& p, int parameter)
{
    const uint32_t index = firstparameterport + (uint32_t) parameter;
    const auto shape = unitvalues::of (parameter);
    const auto number = [parameter] (float value) { return textformat::decimal (unitvalues::fromvalue (parameter, value)); };
    juce::String out;
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << (int) index << " ;\n"
        << "\t\tlv2:symbol " << quoted (p.getParameterID()) << " ;\n"
        << "\t\tlv2:name " << quoted (p.getName (1024)) << " ;\n"
        << "\t\tlv2:default " << number (p.convertFrom0to1 (p.getDefaultValue())) << " ;\n"
        << "\t\tlv2:minimum " << textformat::decimal (shape.lowest) << " ;\n"
        << "\t\tlv2:maximum " << textformat::decimal (shape.highest) << " ;\n";
    static constexpr std::pair<unitvalues::unit, const char*> names[] = {
        { unitvalues::unit::milliseconds, "units:ms" },
        { unitvalues::unit::hertz, "units:hz" },
        { unitvalues::unit::percent, "units:pc" },
        { unitvalues::unit::semitones, "units:semitone12TET" },
    };
    for (const auto& [kind, name] : names)
        if (kind == shape.kind)
            out << "\t\tunits:unit " << name << " ;\n";
    if (shape.logarithmic)
        out << "\t\tlv2:portProperty pprop:logarithmic ;\n";
    const bool integer = dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr;
    // The randomize switch is a button: a host that knows triggers sets it back off after the block it is on.
    const bool button = index == firstparameterport + (uint32_t) TWNDLAudioProcessor::randomizeindex;
    if (p.isBoolean() || integer)
    {
        out << "\t\tlv2:portProperty " << (p.isBoolean() ? "lv2:toggled" : "lv2:integer") << " , lv2:enumeration"
            << (button ? " , pprop:trigger" : "") << " ;\n";
        const int steps = p.getNumSteps();
        for (int k = 0; k < steps; ++k)
        {
            const float normalised = (float) k / (float) (steps - 1);
            out << (k == 0 ? "\t\tlv2:scalePoint [ " : "\t\t\t[ ") << "rdfs:label " << quoted (p.getText (normalised, 1024))
                << " ; rdf:value " << number (p.convertFrom0to1 (normalised)) << " ]"
                << (k + 1 < steps ? " ,\n" : " ;\n");
        }
    }
    return out;
}

bool fail (const juce::String& why)
{
    std::cerr << "LV2 ports: " << why << '\n';
    return false;
}
} // namespace

bool describeports (const char* libraryPath)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto dsp = juce::File (juce::String (juce::CharPointer_UTF8 (libraryPath))).getSiblingFile ("dsp.ttl");
    auto text = dsp.loadFileAsString();

    // The last of JUCE's ports must be the one before ours, or a host would connect ours to the wrong buffers.
    const juce::String lastport = "\t\tlv2:index " + juce::String (firstparameterport - 1) + " ;\n";
    const juce::String portsend = "\t] ;\n\topts:supportedOption";
    if (! text.contains (lastport) || text.contains ("lv2:index " + juce::String (firstparameterport) + " ;")
        || ! text.contains (portsend))
        return fail ("JUCE's ports are not the ones expected in " + dsp.getFullPathName());

    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto list = hostparameters::list;
    const auto& parameters = processor->getParameters();
    if (parameters.size() != parametercount)
        return fail ("the processor has " + juce::String (parameters.size()) + " parameters");

    juce::String ports;
    for (int i = 0; i < parametercount; ++i)
    {
        const auto* p = dynamic_cast<const juce::RangedAudioParameter*> (parameters[i]);
        if (p == nullptr || p->getParameterID() != list[(size_t) i].id
            || p->convertFrom0to1 (p->getDefaultValue()) != list[(size_t) i].defaultvalue)
            return fail ("parameter " + juce::String (i) + " is not the one the ports follow");
        ports << "\t] , [\n" << portfor (*p, i);
        // The patch property goes: a host that listed both would show every control twice.
        const auto property = "plug:" + p->getParameterID();
        const auto start = text.indexOf (property + "\n\ta lv2:Parameter");
        const auto end = text.indexOf (start, ".\n\n");
        if (start < 0 || end < 0)
            return fail ("no patch property " + property);
        text = text.substring (0, start) + text.substring (end + 3);
    }
    for (const juce::String header : { "\tpatch:writable", "\tpatch:readable" })
    {
        const auto start = text.indexOf (header);
        const auto end = text.indexOf (start, " ;\n");
        if (start < 0 || end < 0)
            return fail ("no " + header.trim() + " list");
        text = text.substring (0, start) + text.substring (end + 3);
    }
    text = text.replace (portsend, ports + portsend);
    return dsp.replaceWithText (text) ? true : fail ("could not write " + dsp.getFullPathName());
}
} // namespace lv2bridge
