#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The framework's base for audio processors: preset texts, the interface scale, an undo manager for parameter
// changes, and the bookkeeping of which parameters the processor listens to, so that it can stop listening to
// all of them before its parameter tree goes away.
class wavekiln_dsp : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    wavekiln_dsp (const BusesProperties& buses, juce::AudioProcessorValueTreeState* tree);
    ~wavekiln_dsp() override;

    virtual juce::String get_preset (int index, char separator);
    virtual void set_preset (const juce::String& text, int index, char separator, bool report);
    virtual bool is_valid_preset_string (juce::String text, char separator);

    const juce::StringArray& listenedids() const noexcept { return listened; }

    // The interface scale last chosen, -1 while none is stored.
    double ui_scale = -1.0;

    juce::UndoManager undomanager;

protected:
    // Registers this processor as listener of one parameter and remembers the id.
    void listento (const juce::String& id);

    // Must run in the derived destructor, while the parameter tree still exists.
    void stoplistening();

    juce::AudioProcessorValueTreeState* const parametertree;

private:
    juce::StringArray listened;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (wavekiln_dsp)
};
