#pragma once

#include "engine/delayengine.h"
#include "model/parametermodel.h"
#include "processor/enginereadouts.h"
#include "wavekiln/wavekiln.h"

#include <clapadapter/extendedprocessor.h>

#include <array>
#include <atomic>
#include <optional>

// The object a host creates for each instance of the plug-in: identity, buses and the fifteen host parameters
// around the parameter model and the delay engine. It forwards JUCE's and the wrappers' calls to the model; its
// block takes the model's changes and runs the engine.
class TWNDLAudioProcessor : public wavekiln_dsp,
                            public juce::Timer,
                            public clapadapter::extendedprocessor,
                            private parametermodel::host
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
    // Program numbers from `firstsoundprogram` on load a built-in sound into the current program.
    void setCurrentProgram (int index) override;         // message
    const juce::String getProgramName (int index) override;              // message
    void changeProgramName (int index, const juce::String& newName) override; // message
    void getStateInformation (juce::MemoryBlock& destData) override;        // message (any but audio)
    void setStateInformation (const void* data, int sizeInBytes) override;  // message
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override; // any but audio
    juce::String get_preset (int index, char separator) override;            // message
    void set_preset (const juce::String& text, int index, char separator, bool report) override; // message
    // A parameter's announcement by id (the parameter tree's listeners); the processor itself hears its parameters
    // by index. Any thread that sets a parameter.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // The program glide's step. Message.
    void timerCallback() override;
    // Audio thread, between blocks (as a host's reset asks): every echo, the hold loop, the pitch shifter and the
    // filters cleared, the ramps on their targets; nothing allocated.
    void reset() override;

    // What a CLAP host gets beyond JUCE's interface.
    void sethostvalue (int index, float normalized) noexcept override; // audio (CLAP events, LV2 ports) or message (a flush)
    std::optional<float> valuefortext (int index, const juce::String& text) const override; // any
    bool supportsrate (double rate) const override;                                        // any
    bool loadstate (const void* data, int size) override;                                  // message
    // The continuous preset rows take a host's modulation; the stepped ones and the switches do not.
    bool modulatable (int index) const override { return model.modulatable (index); }      // any
    void sethostmodulation (int index, double amount) noexcept override { model.sethostmodulation (index, amount); } // audio (in a block) or message
    std::vector<remotepage> remotepages() const override;                                  // any
    void setmapping (int index, bool mapped, std::optional<juce::Colour> colour) override;       // message
    void setautomation (int index, int automation, std::optional<juce::Colour> colour) override; // message

    // The sample rates the engine runs at.
    static constexpr double lowestrate = 8000.0, highestrate = 384000.0;
    // Program numbers from here on name the built-in sounds (LV2 presets can only name a program).
    static constexpr int firstsoundprogram = 1000;

    static juce::AudioProcessorValueTreeState::ParameterLayout create_parameters(); // any
    // The engine sized and cleared for the rate, block and channels, pending parameter changes left for the next
    // block: prepareToPlay's thread, or the audio thread when a block brings another channel count (the one place
    // it allocates).
    void reseteverything();
    // A new random setting (nothing before the engine runs). Message.
    void randomize() { model.randomize(); }

    // Host order: the twelve preset rows first, then the three switches.
    static constexpr int holdindex = hostparameters::hold;
    static constexpr int randomizeindex = hostparameters::randomize;
    static constexpr int oversamplingindex = hostparameters::oversampling;
    static constexpr int parametercount = hostparameters::count;

    // The host-visible parameters.
    juce::AudioProcessorValueTreeState paramtree;

private:
    // The tree's parameter objects in host order, before the model that starts from their values.
    std::array<juce::RangedAudioParameter*, parametercount> parameterobjects;
    std::array<juce::RangedAudioParameter*, parametercount> rangedparameters() const;

public:
    // The parameters' values, the programs and their glide, handed to the engine between blocks.
    parametermodel model;
    // What the engine's blocks publish for the editor and the host.
    enginereadouts readouts;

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

    // The delay engine and the layout it was last prepared for; the audio thread's (and prepareToPlay's, which
    // never overlaps a block).
    delayengine engine;
    int channelcount = 0;
    int blocksize = 0;
    int samplerate = 44100;
    std::atomic<bool> engineready { false };
    // A block has run or a state has been loaded: a high rate no longer turns oversampling off.
    std::atomic<bool> started { false };

private:
    static BusesProperties buses();
    // The host's parameter objects' real values, in host order.
    std::array<float, parametercount> hostvalues() const;
    // The processor's own parameters are heard by index, as JUCE announces them.
    void parameterindexchanged (int index, float real) override { model.set (index, real); }

    // The model's requests.
    float publish (int index, float normalized) override;
    void beginstep (const juce::String& name) override;
    void glidestarted() override;
    void glidestopped() override { stopTimer(); }
    void log (const juce::String& line) override { debug (line); }
    bool running() const override { return engineready.load(); }

    // The host's tempo for this block, published for the editor; `storedtempo` where the host gives none.
    double blocktempo (double storedtempo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TWNDLAudioProcessor)
};
