#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

// The framework's base for audio processors: preset texts, the interface scale, an undo manager for parameter
// changes, and the bookkeeping of which parameters the processor listens to, so that it can stop listening to
// all of them before its parameter tree goes away.
//
// The processor hears every announcement of a listened parameter through `parameterindexchanged` (by default
// passed on to `parameterChanged`), with the parameter's real value, on the announcing thread. It listens on the parameter objects themselves rather than
// through the tree, which passes on only values that differ from the last it passed on: a value taken without an
// announcement (a host's, on the audio thread) would leave the tree's copy stale, and a later change back to it
// would never arrive.
class wavekiln_dsp : public juce::AudioProcessor,
                     public juce::AudioProcessorValueTreeState::Listener,
                     private juce::AudioProcessorParameter::Listener
{
public:
    wavekiln_dsp (const BusesProperties& buses, juce::AudioProcessorValueTreeState* tree);
    ~wavekiln_dsp() override;

    virtual juce::String get_preset (int index, char separator);
    virtual void set_preset (const juce::String& text, int index, char separator, bool report);
    virtual bool is_valid_preset_string (juce::String text, char separator);

    const juce::StringArray& listenedids() const noexcept { return listened; }

    // The parameter tree, for an editor that listens to it.
    juce::AudioProcessorValueTreeState* parameters() const noexcept { return parametertree; }

    // Undo steps for gestures (message thread). The parameter tree copies parameter values into its state, and so
    // into the undo history, only on a timer; both calls copy them first, so every change lands in the step it
    // belongs to. `end_transaction` names the step now open and begins the next.
    void begin_transaction();
    void end_transaction (const juce::String& name);

    // Stores a newly chosen interface scale for every later instance of this user (message thread).
    void set_ui_scale (double scale);

    // Appends a stamped line to the twenty-line diagnostic log (message thread).
    void debug (juce::String text, bool unused = false);

    // The log as one text of twenty lines, oldest first; read it while holding `debugmutex`.
    juce::String debugtext;
    juce::CriticalSection debugmutex;

    // The interface scale last chosen, -1 while none is stored. Written on the message thread, read by the
    // editor's drawing thread.
    std::atomic<double> ui_scale { -1.0 };

    juce::ApplicationProperties settings;
    juce::UndoManager undomanager;

protected:
    // A listened parameter's new real value, by its index among the processor's parameters, on the announcing
    // thread. Unless a derived class hears it by index, it goes on to `parameterChanged` by id.
    virtual void parameterindexchanged (int index, float real);

    // Opens the per-user settings file and reads the stored interface scale; the derived constructor calls it
    // once the processor can tell its name.
    void opensettings();

    // Registers this processor as listener of one parameter and remembers the id.
    void listento (const juce::String& id);

    // Must run in the derived destructor, while the parameter tree still exists.
    void stoplistening();

    juce::AudioProcessorValueTreeState* const parametertree;

private:
    void parameterValueChanged (int index, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::StringArray listened;
    std::array<juce::String, 20> debuglines;
    int debugindex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (wavekiln_dsp)
};
