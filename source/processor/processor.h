#pragma once

#include "engine/delayengine.h"
#include "processor/handover.h"
#include "processor/hostmarks.h"
#include "processor/pluginparams.h"
#include "state/hostparameters.h"
#include "wavekiln/wavekiln.h"
#include "wavekiln/wavekiln_messagetask.h"

#include <clapadapter/extendedprocessor.h>

#include <array>
#include <atomic>
#include <optional>

// The object a host creates for each instance of the plug-in: identity, buses, the fifteen parameters, the twenty
// programs, and the delay engine that runs on the audio thread.
class TWNDLAudioProcessor : public wavekiln_dsp, public juce::Timer, public clapadapter::extendedprocessor
{
public:
    // Threads: "message" is the host's main (UI) thread, "audio" the thread running blocks, "any" any thread.
    TWNDLAudioProcessor();  // message
    ~TWNDLAudioProcessor() override; // message

    const juce::String getName() const override; // any
    void prepareToPlay (double sampleRate, int samplesPerBlock) override; // message (never during a block)
    void releaseResources() override;                                     // message (never during a block)
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override; // audio
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override; // any
    bool acceptsMidi() const override;            // any
    bool producesMidi() const override;           // any
    bool isMidiEffect() const override;           // any
    juce::AudioProcessorEditor* createEditor() override; // message
    bool hasEditor() const override;                     // any
    int getNumPrograms() override;                       // any
    int getCurrentProgram() override;                    // any
    void setCurrentProgram (int index) override;         // message
    const juce::String getProgramName (int index) override;              // message
    void changeProgramName (int index, const juce::String& newName) override; // message
    void getStateInformation (juce::MemoryBlock& destData) override;        // message (any but audio)
    void setStateInformation (const void* data, int sizeInBytes) override;  // message
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override; // any but audio
    juce::String get_preset (int index, char separator) override;            // message
    void set_preset (const juce::String& text, int index, char separator, bool report) override; // message
    // Any thread that sets a parameter: the audio thread for a host's automation, the message thread for the
    // editor, glides and states; it only hands the change over to the next block.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override; // message
    // Audio thread, between blocks (as a host's reset asks): every echo, the hold loop, the pitch shifter and the
    // filters cleared, the ramps on their targets; nothing allocated.
    void reset() override;

    // What a CLAP host gets beyond JUCE's interface.
    void sethostvalue (int index, float normalized) noexcept override; // audio (CLAP events, LV2 ports) or message (a flush)
    std::optional<float> valuefortext (int index, const juce::String& text) const override; // any
    bool supportsrate (double rate) const override;                                        // any
    bool loadstate (const void* data, int size) override;                                  // message
    // The continuous preset rows take a host's modulation; the stepped ones and the switches do not.
    bool modulatable (int index) const override;                               // any
    void sethostmodulation (int index, double amount) noexcept override;       // audio (in a block) or message
    std::vector<remotepage> remotepages() const override;                      // any
    void setmapping (int index, bool mapped, std::optional<juce::Colour> colour) override;       // message
    void setautomation (int index, int automation, std::optional<juce::Colour> colour) override; // message

    // Each preset row's modulation, normalised (an offset on the row's 0..1 range, -1..1), 0 for none. What the
    // engine hears is the row's value plus it, within the range. Any thread reads it (the editor shows it).
    std::array<std::atomic<float>, presetvaluecount> modulation {};
    // A preset row's real value as the engine hears it under the row's modulation. Any thread.
    float modulated (int row, float real) const noexcept;
    // The host's marks on the parameters (a controller mapped, automation), for the editor.
    hostmarks marks;

    // The sample rates the engine runs at.
    static constexpr double lowestrate = 8000.0, highestrate = 384000.0;

    // Program numbers from here on name the built-in sounds (LV2 presets can only name a program): selecting one
    // loads that sound into the current program.
    static constexpr int firstsoundprogram = 1000;
    // Loads built-in sound `index` (of sounds::library()) into the current program: the parameters glide to it as
    // on a program switch, in one undo step named after the sound. False for an index that names none. Message.
    bool loadsound (int index);
    // The sound last loaded while the current program still holds it unchanged, else -1. Any thread.
    int loadedsound() const;

    static juce::AudioProcessorValueTreeState::ParameterLayout create_parameters(); // any
    // The engine sized and cleared for the rate, block and channels, pending parameter changes left for the next
    // block: prepareToPlay's thread, or the audio thread when a block brings another channel count (the one place
    // it allocates).
    void reseteverything();
    void randomize(); // message

    // Host order: the twelve preset rows first, then the three switches.
    static constexpr int holdindex = hostparameters::hold;
    static constexpr int randomizeindex = hostparameters::randomize;
    static constexpr int oversamplingindex = hostparameters::oversampling;
    static constexpr int parametercount = hostparameters::count;

    // Sets a parameter (by host index) from the plug-in's side, so that host, editor and engine all follow.
    // Message.
    void setnormalized (int index, float normalized);

    // The host-visible parameters.
    juce::AudioProcessorValueTreeState paramtree;

    // The engine's read-outs, published by each block for the editor and the host.
    // The dry level summed since the editor last took it: sum and count as one value, so that a reader never sees
    // one of a block and the other of the next, and a block never adds back what the editor has just taken.
    std::atomic<delayengine::levelmeter> level {};
    static_assert (std::atomic<delayengine::levelmeter>::is_always_lock_free);
    // Takes the level summed so far and starts the sum again. Any thread but the audio thread.
    delayengine::levelmeter takelevel() noexcept { return level.exchange ({}); }
    std::atomic<float> modoffset { 0.0f };
    std::atomic<float> hostbpm { 120.0f };
    std::atomic<float> moddepth { 0.0f };
    // The longest time a delay is still gliding down from (normalised, rounded up to 1/4096), 0 once every glide
    // is on its target: the repeats it holds still come that late, whatever the knob says now.
    std::atomic<float> glidedtime { 0.0f };


    parameterswitches switches;

    std::array<std::atomic<bool>, presetvaluecount> glidefixed {};
    std::atomic<int> programindex { 0 };
    std::array<pluginpreset, 20> programs;
    std::array<float, presetvaluecount> glidevalues {};
    std::atomic<float> glidestage { 0.0f };
    // Begins the unnamed undo step that follows a glide once the parameter tree has written the glide's last values
    // into the history, which its timer does within a few tens of milliseconds: begun at once, those values would
    // land in the unnamed step, and undoing the glide would leave the program at the glide's second-last step.
    struct undostepcloser : juce::Timer
    {
        explicit undostepcloser (juce::UndoManager& u) : undo (u) {}
        void timerCallback() override
        {
            stopTimer();
            undo.beginNewTransaction();
        }
        juce::UndoManager& undo;
    };
    undostepcloser glideclose { undomanager };
    // The built-in sound last loaded, -1 for none.
    std::atomic<int> lastsound { -1 };
    // A program switch in two steps around the change of the program: `beginglide` takes the values the
    // parameters glide from and, first of all, stops parameter changes from being stored into a program, so that
    // automation arriving meanwhile never lands in the program being switched to; `finishglide` sets the current
    // program's switches at once and glides the rest there. Message, both.
    void beginglide (const pluginpreset& previous);
    void finishglide();
    // Ends a running glide where it stands (a state load or a paste sets values of its own). Message.
    void endglide();

    std::atomic<bool> engineready { false };
    std::atomic<bool> started { false };
    // Someone (a host, the editor, a state) has set the oversampling switch: a high rate no longer turns it off.
    std::atomic<bool> oversamplingchosen { false };

    // The delay engine and the layout it was last prepared for; the audio thread's (and prepareToPlay's, which
    // never overlaps a block).
    delayengine engine;
    int channelcount = 0;
    int blocksize = 0;
    int samplerate = 44100;

    juce::Random rng;
    // Randomizing asked for by the `randomize` switch, done on the message thread.
    messagethreadtask randomizer { [this] { randomize(); } };

    // Applies every parameter change posted since the last block; audio thread only. With `atonce` the ramps
    // land on their new values instead of gliding to them.
    void takeparameterchanges (bool atonce = false);

    // Asks the engine to take a preset row's value at once, without its ramp (state loads). Message.
    void snaprow (int row, float value) { handover.postsnap (row, value); }
    // Asks the engine to set the hold ramp to `holdtarget` at once. Message.
    void snaphold() { handover.post (parameterhandover::holdsnap); }
    // Asks the engine to land every ramp and glide on its value at once, as on its first block. Message.
    void landall() { handover.post (parameterhandover::landing); }

private:
    static BusesProperties buses();
    // A parameter's value, whoever set it, turned into its effect: engine targets, the switches' side effects and
    // the current program. Any thread; takes no lock.
    void route (int index, float value);
    // The value each parameter last had routed: a change announced twice (a host's value is taken on the audio
    // thread and announced to the listeners later, on the main thread) acts once.
    std::array<std::atomic<float>, parametercount> routed {};

    // The host's tempo for this block, published for the editor; `storedtempo` where the host gives none.
    double blocktempo (double storedtempo);

    parameterhandover handover;
    std::array<juce::RangedAudioParameter*, parametercount> parameterobjects {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TWNDLAudioProcessor)
};
