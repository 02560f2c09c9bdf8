// The designed sounds as the CLAP module's built-in presets: hosts list them by the file's name as load key and
// load one as choosing it in the editor's menu would. Each carries its category as a feature to filter by.
#include "factorypresets.h"
#include "processor/processor.h"
#include "state/sounds.h"

const std::vector<clapadapter::factorypreset>& clapadapter::factorypresets()
{
    static const std::vector<factorypreset> list = [] {
        std::vector<factorypreset> presets;
        for (const auto& s : sounds::library())
            presets.push_back ({ s.key.toStdString(), s.name.toStdString(), s.description.toStdString(),
                                 { sounds::categories[s.category].tag } });
        return presets;
    }();
    return list;
}

bool clapadapter::loadfactorypreset (juce::AudioProcessor& processor, const std::string& key)
{
    auto* twndl = dynamic_cast<TWNDLAudioProcessor*> (&processor);
    const int index = sounds::find (juce::String (key));
    return twndl != nullptr && index >= 0 && sounds::library()[(size_t) index].key == juce::String (key)
           && twndl->model.loadsound (index);
}
