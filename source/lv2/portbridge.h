#pragma once

// The LV2 build's parameters as control input ports, around JUCE's LV2 wrapper, which offers them only as patch
// properties: a host learns such a property's value only from what it set itself, so Ardour's controls and new
// automation lanes read zero. A port's change goes straight to the processor on the audio thread, as a CLAP host's
// value does (no lock, no listener call there); JUCE's listeners and the editor hear of it on the message thread.
// The plug-in's own changes, which JUCE reports on its output sequence, go back to the host's ports through the
// editor's write function while the editor is open.
#include "lv2/portfollow.h"
#include "processor/processor.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <array>
#include <atomic>
#include <cstdint>

// JUCE's own entry points, renamed where its wrapper is compiled so that these can stand in front of them; and the
// function through which that wrapper makes its processor, so that the bridge learns which one it made.
extern "C" const LV2_Descriptor* twndl_juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* twndl_juce_lv2ui_descriptor (uint32_t index);
juce::AudioProcessor* JUCE_CALLTYPE twndl_lv2_createfilter();

namespace lv2bridge
{
// JUCE's ports come first: audio in and out (stereo), its two sequences, latency, free-wheeling and enabled.
constexpr uint32_t sequencein = 4, sequenceout = 5;
constexpr uint32_t firstparameterport = 9;
constexpr int parametercount = TWNDLAudioProcessor::parametercount;

// What the editor's side needs of one instance: the plug-in's own newest value of each parameter, and whether
// the host's port has yet to be told it.
struct reports
{
    std::array<std::atomic<float>, parametercount> value {};
    std::array<std::atomic<bool>, parametercount> fresh {};
    std::array<portfollow, parametercount> follow;
};

// The instance a host holds: JUCE's instance inside (which an editor reaches through instance access).
struct instance
{
    const LV2_Descriptor* juce = nullptr;
    LV2_Handle inner = nullptr;
    reports shared;
};

// Writes the parameter ports into the bundle's description that JUCE's helper has just written beside the
// library, in place of the patch properties. False (with a line on stderr) if the description is not as expected.
bool describeports (const char* libraryPath);
} // namespace lv2bridge
