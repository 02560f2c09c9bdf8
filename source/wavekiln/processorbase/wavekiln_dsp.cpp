/*
 * Gives processors placeholder preset calls, a stored interface scale, a rolling log, undo steps
 * and parameter listening. A derived class names its parameters through listento; an announcement
 * then enters parameterValueChanged, goes to parameterindexchanged with the real value and, unless
 * that is overridden, ends in parameterChanged by id. The ids collected in listened are what
 * stoplistening undoes, so it has to run before this base is destroyed.
 */
#include "wavekiln/processorbase/wavekiln_dsp.h"

#include <ctime>

// The tree is only stored here, because a derived class may pass the address of a member that is
// not constructed yet.
wavekiln_dsp::wavekiln_dsp (const BusesProperties& buses, juce::AudioProcessorValueTreeState* tree)
    : juce::AudioProcessor (buses), parametertree (tree)
{
}

wavekiln_dsp::~wavekiln_dsp()
{
    // The derived class has already stopped listening; nothing may refer to us once we are gone.
    jassert (listened.isEmpty());
}

juce::String wavekiln_dsp::get_preset (int, char)
{
    return "[NOT IMPLEMENTED]";
}

void wavekiln_dsp::set_preset (const juce::String&, int, char, bool)
{
}

bool wavekiln_dsp::is_valid_preset_string (juce::String text, char separator)
{
    text = text.trim();
    if (text.isEmpty())
        return false;

    // Whatever the writer prints, exponents included (1e-05, 2.5e+07).
    juce::String allowed = "-.0123456789eE+";
    if (separator != 0)
        allowed = juce::String::charToString ((juce::juce_wchar) (unsigned char) separator) + allowed;
    if (! text.containsOnly (allowed))
        return false;

    // With ';' as separator, "0.5;1;" passes, "0.5;1" lacks the closing separator and ";1;" opens
    // with one. The fields themselves are not parsed.
    return text.getLastCharacter() == (juce::juce_wchar) (unsigned char) separator
           && text[0] != (juce::juce_wchar) (unsigned char) separator;
}

void wavekiln_dsp::opensettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getName();
    options.filenameSuffix = ".settings";
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (options.applicationName)
                             .getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settings.setStorageParameters (options);

    // getUserSettings opens the file from the options, so they must be set first; without the key,
    // ui_scale keeps its -1.
    if (auto* user = settings.getUserSettings(); user != nullptr && user->containsKey ("UIScale"))
        ui_scale = user->getDoubleValue ("UIScale");
}

void wavekiln_dsp::set_ui_scale (double scale)
{
    ui_scale = scale;
    if (auto* user = settings.getUserSettings())
        user->setValue ("UIScale", scale);
}

void wavekiln_dsp::debug (juce::String text, bool)
{
    const auto seconds = (std::time_t) (juce::Time::currentTimeMillis() / 1000);
    std::tm local {};
    int hours = 0, minutes = 0;
    if (localtime_r (&seconds, &local) != nullptr)
    {
        hours = local.tm_hour;
        minutes = local.tm_min;
    }
    const auto stamp = juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) + ":"
                       + juce::String ((int) (seconds % 60)).paddedLeft ('0', 2);

    debuglines[(size_t) debugindex] = stamp + " " + text;
    debugindex = (debugindex + 1) % (int) debuglines.size();

    juce::String joined;
    for (size_t i = 0; i < debuglines.size(); ++i)
    {
        joined += debuglines[(debugindex + i) % debuglines.size()];
        if (i + 1 < debuglines.size())
            joined += "\n";
    }

    // The text is built before locking, so a reader waits for one assignment at most.
    const juce::ScopedLock lock (debugmutex);
    debugtext = joined;
}

void wavekiln_dsp::begin_transaction()
{
    // Copying has to precede the new transaction, or changes made before the gesture would fall
    // into its step.
    if (parametertree != nullptr)
        parametertree->copyState();
    undomanager.beginNewTransaction();
}

void wavekiln_dsp::end_transaction (const juce::String& name)
{
    if (parametertree != nullptr)
        parametertree->copyState();
    // The name goes to the transaction still open, so it must be set before the next one begins.
    undomanager.setCurrentTransactionName (name);
    undomanager.beginNewTransaction();
}

void wavekiln_dsp::listento (const juce::String& id)
{
    // An id the tree does not know is neither listened to nor remembered.
    if (auto* parameter = parametertree->getParameter (id))
    {
        parameter->addListener (this);
        listened.add (id);
    }
}

void wavekiln_dsp::stoplistening()
{
    for (const auto& id : listened)
        if (auto* parameter = parametertree->getParameter (id))
            parameter->removeListener (this);
    listened.clear();
}

void wavekiln_dsp::parameterValueChanged (int index, float)
{
    // The value the parameter holds, not the one announced: an integer parameter rounds what it is given.
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[index]))
        parameterindexchanged (index, parameter->convertFrom0to1 (parameter->getValue()));
}

void wavekiln_dsp::parameterindexchanged (int index, float real)
{
    // An index out of range yields a null pointer, which the cast passes on, so the call is
    // dropped.
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[index]))
        parameterChanged (parameter->getParameterID(), real);
}
