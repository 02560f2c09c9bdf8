#include "state/parameterrows.h"

int findrow (const juce::String& id)
{
    for (size_t i = 0; i < parameterrows.size(); ++i)
        if (id == parameterrows[i].id)
            return (int) i;
    return -1;
}
