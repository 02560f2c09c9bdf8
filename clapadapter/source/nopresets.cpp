/*
 * Supplies an empty list, so plugin::extension withholds preset loading, and refuses every key.
 */
#include "factorypresets.h"

// A plug-in without built-in presets.
const std::vector<clapadapter::factorypreset>& clapadapter::factorypresets()
{
    static const std::vector<factorypreset> none;
    return none;
}

bool clapadapter::loadfactorypreset (juce::AudioProcessor&, const std::string&)
{
    return false;
}
