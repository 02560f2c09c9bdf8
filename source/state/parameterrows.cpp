/*
 * Narrows the host's id lookup to preset rows; the three switches give -1.
 */
#include "state/parameterrows.h"

#include "state/hostparameters.h"

int findrow (const juce::String& id)
{
    const int index = hostparameters::indexof (id);
    return index < presetvaluecount ? index : -1;
}
