#pragma once

#include "engine/functions/functions.h"
#include "engine/chew.h"
#include "engine/delayline.h"
#include "engine/delaytime.h"
#include "processor/handover.h"
#include "engine/lowpass.h"
#include "engine/subsonic.h"
#include "processor/messagethreadtask.h"
#include "engine/oversampler.h"
#include "engine/pitchstage.h"
#include "processor/pluginparams.h"
#include "wavekiln/wavekiln.h"

#include <clapadapter/extendedprocessor.h>

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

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
    void sethostvalue (int index, float normalized) noexcept override; // audio (in a block) or message (a flush)
    std::optional<float> valuefortext (int index, const juce::String& text) const override; // any
    bool supportsrate (double rate) const override;                                        // any
    bool loadstate (const void* data, int size) override;                                  // message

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
    // The engine sized and cleared for the rate, block and channels: prepareToPlay's thread, or the audio thread
    // when a block brings another channel count (the one place it allocates).
    void reseteverything();
    // The loop's work rate for the oversampling switch. Audio, between chunks (or within reseteverything).
    void setoversampling (bool on);
    // The engine back to silence at its present size: lines, loop, shifter and filters emptied, the delay times
    // landing on their targets with the next block. Allocates nothing. Audio, between blocks.
    void clearengine();
    void randomize(); // message

    // Host order: the twelve preset rows first, then the three switches.
    static constexpr int holdindex = presetvaluecount;
    static constexpr int randomizeindex = presetvaluecount + 1;
    static constexpr int oversamplingindex = presetvaluecount + 2;
    static constexpr int parametercount = presetvaluecount + 3;

    // Each parameter's id and default (in real units), in host order, without building a processor: what a
    // format's description of the plug-in lists.
    struct parameterentry
    {
        juce::String id;
        float defaultvalue;
    };
    static std::array<parameterentry, parametercount> parameterlist(); // any

    // Sets a parameter (by host index) from the plug-in's side, so that host, editor and engine all follow.
    // Message.
    void setnormalized (int index, float normalized);

    // The host-visible parameters.
    juce::AudioProcessorValueTreeState paramtree;

    // Read-outs the engine publishes for the editor.
    std::atomic<float> levelsum { 0.0f };
    std::atomic<int> levelcount { 0 };
    std::atomic<float> modoffset { 0.0f };
    std::atomic<float> hostbpm { 120.0f };
    std::atomic<float> moddepth { 0.0f };
    // The longest time a delay is still gliding down from (normalised, rounded up to 1/4096), 0 once every glide
    // is on its target: the repeats it holds still come that late, whatever the knob says now.
    std::atomic<float> glidedtime { 0.0f };

    const int stateversion = 1;
    const int valuecount = presetvaluecount;

    // The current, smoothed value of each preset parameter in real units; the audio thread's own.
    pluginpreset livevalues;
    parameterramps ramps;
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

    // Engine state, owned by the audio thread (and by prepareToPlay, which never overlaps a block).
    int channelcount = 0;
    int blocksize = 0;
    int samplerate = 44100;
    int maxchunk = 0;
    bool firstblock = true;
    bool pitchbypassed = true;
    float lastpitch = 0.0f;
    // The oversampling state the engine runs with; follows `switches.oversamplingon` between blocks.
    bool oversamplingactive = true;
    // The output stage runs in passes over a chunk wherever that gives the same output; off, it goes sample by
    // sample throughout, the reference the passes are tested against.
    bool outputpasses = true;
    // Whether the chew stage runs four samples per instruction, asked of the processor once.
    const bool widelanes = chew::haswidelanes();

    delayline delay;
    juce::AudioBuffer<float> timebuffer;
    juce::AudioBuffer<float> feedbackbuffer;
    std::vector<float*> channelpointers;
    halfbandoversampler oversampler;
    pitchstage pitch;
    delaymodulation lfo;
    chew chewstage;
    lowpass lowpassstage;
    subsonic subsonicstage;

    functions::dampendvalue timedamp;
    functions::dampendvalue postdamp;
    functions::dampendvalue moddamp;
    functions::dampendvalue limiterdamp;
    // The limiter's two springs (falling fast, recovering slowly), worked out when its rate changes.
    functions::dampendvalue::spring limiterattack, limiterrelease;
    functions::dampendvalue latencydamp;
    dc_filter dcfilter;
    std::vector<double> lowpassstate;
    std::vector<int> reversecounter;
    // Each channel's place across the set (for ping-pong), and its last scaled time with the glide target it
    // gave, so the target is worked out again only when the time moves.
    std::vector<double> channelposition, lastscaled, lasttarget;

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
    // The host index of a parameter id, or -1.
    int indexof (const juce::String& id) const;
    // A parameter's value, whoever set it, turned into its effect: engine targets, the switches' side effects and
    // the current program. Any thread; takes no lock.
    void route (int index, float value);
    // The value each parameter last had routed: a change announced twice (a host's value is taken on the audio
    // thread and announced to the listeners later, on the main thread) acts once.
    std::array<std::atomic<float>, parametercount> routed {};

    int oversamplingfactor() const noexcept { return oversamplingactive ? 2 : 1; }

    // The stages of one chunk of the block; see block.cpp.
    double blocktempo (double storedtempo);
    void delaytimes (int n);
    void feedbacktap (juce::AudioBuffer<float>& host, int start, int n, double latencytarget);
    void condition (float* const* block, int length);
    void lowpassfilter (int n);
    void outputstage (juce::AudioBuffer<float>& host, int start, int n, double latencytarget, float& levelsumlocal,
                      int& levelcountlocal);
    double reverseread (const float* line, int& counter, int writeposition, double t, double e);
    // Stage g: m frames of the loop at the shifter's rate through the shifter, or, where the bypass just changed,
    // the crossfade between its output and the plain signal.
    void shiftloop (float* const* x, int m, bool bypass);
    // Around a jump of the compensation, each tap dips out over 5 ms at its old distance and back in at the new
    // one: it holds the old distance in the dip's first half (in `latency`, for the chunk's n samples), and gives
    // its gain at sample k of the chunk; `stepdip` moves the dip on by the chunk.
    int diphalf() const noexcept { return std::max (1, samplerate / 200); }
    void holddip (size_t lane, double* latency, int n) const;
    double dipgain (size_t lane, int k) const;
    void stepdip (size_t lane, int n) { dip[lane] = std::max (0, dip[lane] - n); }
    void forwardtaps (int ch, int n, double target, double& position, double& velocity);
    bool reversedpasses (int ch, int n, float* out, double target, double& position, double& velocity);

    // Per-sample values a stage shares between its channels, one entry per chunk sample.
    struct chunkwork
    {
        std::vector<double> base, depth, offset, latency, reverse, reversegain, forwardgain, wetgain, drygain, pole;
        std::vector<float> pingpong, post, feedback, hold, chew;
        std::vector<double> chewdeadzone, chewexponent;
        // One channel's scratch: its glide, its tap positions and what the taps read; for the reversed reader, its
        // offsets behind the write position, where it reads and what it reads, and the samples of its crossfades
        // with where and what their second reads read.
        std::vector<double> glide, backoffset, backvalue;
        std::vector<float> where, tap, backwhere, backtap, fadewhere, fadetap;
        std::vector<int> fades;
        // Knob ramps of a chunk.
        std::vector<float> time, amount, reverseknob, wetknob, lowpassknob;

        void resize (int n)
        {
            for (auto* v : { &glide, &backoffset, &backvalue })
                v->assign ((size_t) n, 0.0);
            for (auto* v : { &where, &tap, &backwhere, &backtap, &fadewhere, &fadetap })
                v->assign ((size_t) n, 0.0f);
            fades.assign ((size_t) n, 0);
            for (auto* v : { &time, &amount, &reverseknob, &wetknob, &lowpassknob })
                v->assign ((size_t) n, 0.0f);
            for (auto* v : { &base, &depth, &offset, &latency, &reverse, &reversegain, &forwardgain, &wetgain, &drygain, &pole })
                v->assign ((size_t) n, 0.0);
            for (auto* v : { &pingpong, &post, &feedback, &hold })
                v->assign ((size_t) n, 0.0f);
            chew.assign (2 * (size_t) n, 0.0f); // at the work rate
            chewdeadzone.assign (2 * (size_t) n, 0.0);
            chewexponent.assign (2 * (size_t) n, 0.0);
        }
    };
    chunkwork shared;

    // Frames of the loop's crossfade at a bypass change still to come (at the shifter's rate), the copy of the plain
    // signal it needs, and each tap's dip around the compensation's jump (lanes as in latencydamp): samples to go,
    // and the compensation it keeps until the middle.
    int loopfade = 0;
    juce::AudioBuffer<float> fadecopy;
    std::array<int, 2> dip {};
    std::array<double, 2> dipheld {};

    // Gains of the equal-power mixes, kept while reverse and wet sit still.
    double lastreverse = -1.0, lastwet = -1.0;
    double reversegain = 0.0, forwardgain = 1.0, wetgain = 0.0, drygain = 1.0;
    double lastoffset = 0.0, lastdepth = 0.0;
    double blockbpm = 120.0;

    parameterhandover handover;
    std::array<juce::RangedAudioParameter*, parametercount> parameterobjects {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TWNDLAudioProcessor)
};
