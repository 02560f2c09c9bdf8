#pragma once

#include "model/parameterhandover.h"
#include "model/hostmarks.h"
#include "model/parameterswitches.h"
#include "state/hostparameters.h"
#include "state/statereader.h"
#include "wavekiln/processorbase/wavekiln_messagethreadtask.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class delayengine;

// The plug-in's parameters and programs, free of any host or editor: the fifteen values as they were last set, the
// switches, the twenty programs and the current one, the glide between programs, a host's modulation, and the
// hand-over of all of it to the engine between blocks. Values go in by host index (hostparameters' order); an id
// becomes an index once, where it arrives.
//
// Threads: "message" is the host's main thread, "audio" the thread running blocks, "any" any thread.
class parametermodel
{
public:
    static constexpr int programcount = statereader::programcount;
    static constexpr int parametercount = hostparameters::count;

    // What the model asks of whoever holds the host's parameter objects. Message thread, every call.
    struct host
    {
        virtual ~host() = default;
        // Sets parameter `index` to `normalized` and announces it, which brings the value back through `set`.
        // Returns the normalised value the parameter now holds (a stepped one rounds what it is given).
        virtual float publish (int index, float normalized) = 0;
        // Begins an undo step of this name: a program switch or a loaded sound is one step.
        virtual void beginstep (const juce::String& name) = 0;
        // A glide has begun: `tick` is wanted every `glideinterval` ms until it returns `glidefinished`, or until
        // `glidestopped` says the glide was ended where it stood.
        virtual void glidestarted() = 0;
        virtual void glidestopped() = 0;
        // A line for the user's error log.
        virtual void log (const juce::String& line) = 0;
        // The engine has been prepared: a randomize asked for before then changes nothing.
        virtual bool running() const = 0;
    };

    // Starts from `initial`, the parameters' real values as the host's objects hold them. Message.
    parametermodel (host& owner, const std::array<float, parametercount>& initial);

    // A parameter's new real value, whoever set it: the engine's targets, the switches' side effects and the
    // current program follow. A value that is not a number, or an index out of range, changes nothing. Any thread;
    // takes no lock.
    void set (int index, float real) noexcept;
    // The real value a parameter was last set to (0 for an index out of range). Any thread.
    float value (int index) const noexcept
    {
        return index >= 0 && index < parametercount ? routed[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }
    // Sets a parameter from the plug-in's side (limited to 0..1), so that host, editor and engine all follow.
    // Returns the normalised value it now holds. Message.
    float setnormalized (int index, float normalized);

    // Someone (a host, the editor, a state) has set the oversampling switch: a high rate no longer turns it off.
    // Any thread.
    bool oversamplingchosen() const noexcept { return chosen.load(); }

    // A host's modulation: an offset on a continuous preset row's value that moves what the engine hears without
    // touching the value the host, the programs and the state hold. `amount` is in the row's own units.
    bool modulatable (int index) const noexcept; // any
    void sethostmodulation (int index, double amount) noexcept; // audio (in a block) or message
    // A preset row's real value as the engine hears it under the row's modulation. Any thread.
    float modulated (int row, float real) const noexcept;

    // Applies every change posted since the last call to `engine`; with `atonce` the ramps land on their new
    // values instead of gliding to them. Audio (or the thread that prepares, never during a block).
    void take (delayengine& engine, bool atonce = false) noexcept;

    // The programs. Message, unless a call says otherwise.
    int currentprogram() const noexcept { return programindex.load(); } // any
    juce::String programname (int index) const;
    void renameprogram (int index, const juce::String& name);
    // Switches to program `index`: the switches at once, the rest gliding there in one undo step.
    void selectprogram (int index);
    // A program as one line of text (`presettext`), empty for an index that names none.
    juce::String programtext (int index, char separator) const;
    // Reads `text` into program `index`; the current program's parameters follow. A text that does not read
    // changes nothing (and, with `report`, says why in the log).
    void pasteprogram (const juce::String& text, int index, char separator, bool report);
    // A copy of program `index` as it stands (a default one for an index that names none), and of the current one.
    pluginpreset program (int index) const;
    pluginpreset current() const { return program (programindex.load()); }

    // Loads built-in sound `index` (of sounds::library()) into the current program: the parameters glide to it as
    // on a program switch, in one undo step named after the sound. False for an index that names none.
    bool loadsound (int index);
    // The sound last loaded while the current program still holds it unchanged, else -1. Any thread.
    int loadedsound() const;

    // A new random setting; dry/wet, hold and oversampling stay as they are. Nothing before the engine runs. Message.
    void randomize();

    // One step of a running glide, every `glideinterval` ms. Message.
    enum glidestep { glideidle, gliding, glidefinished };
    glidestep tick();
    static constexpr int glideinterval = 33;
    // Ends a running glide where it stands (a state load or a paste sets values of its own). Message.
    void endglide();
    // Keeps a preset row out of the running glide (the user has taken hold of its knob). Any thread.
    void fixrow (int row) noexcept { glidefixed[(size_t) row] = true; }
    // How far the running glide still has to go, 0 once none runs. Any thread.
    float glideprogress() const noexcept { return glidestage.load(); }

    // The host state. `snapshot` is what a save writes; `load` reads a state whole and applies it, or refuses it
    // and changes nothing (false, with the reason in the log). Message.
    statereader::snapshot snapshot() const;
    bool load (const void* data, int size);

    // Each preset row's modulation, normalised (an offset on the row's 0..1 range, -1..1), 0 for none. Any thread
    // reads it (the editor shows it).
    std::array<std::atomic<float>, presetvaluecount> modulation {};
    // The switches the engine follows. Any thread reads them.
    parameterswitches switches;
    // The host's marks on the parameters (a controller mapped, automation), for the editor.
    hostmarks marks;
    // The generator behind `randomize`; message.
    juce::Random rng;

private:
    void beginglide (const pluginpreset& previous);
    void finishglide();

    host& owner;
    parameterhandover handover;
    // The value each parameter last had routed: a change announced twice (a host's value is taken on the audio
    // thread and announced to the listeners later, on the main thread) acts once.
    std::array<std::atomic<float>, parametercount> routed {};
    std::atomic<bool> chosen { false };

    std::array<pluginpreset, programcount> programs;
    std::atomic<int> programindex { 0 };
    std::array<std::atomic<bool>, presetvaluecount> glidefixed {};
    std::array<float, presetvaluecount> glidevalues {};
    std::atomic<float> glidestage { 0.0f };
    // The built-in sound last loaded, -1 for none.
    std::atomic<int> lastsound { -1 };

    // Randomizing asked for by the `randomize` switch, done on the message thread.
    messagethreadtask randomizer { [this] { randomize(); } };
};
