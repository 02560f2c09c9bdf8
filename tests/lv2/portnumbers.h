#pragma once

#include "lv2host.h"
#include "state/hostparameters.h"
#include "state/unitvalues.h"

// Settings written as the parameters' own values (the knobs' 0..1, as the plug-in's state holds them), given to
// the ports as the numbers in their units that a host's controls show.
inline lv2host::settings inunits (const lv2host::settings& own)
{
    lv2host::settings numbers;
    for (const auto& [symbol, value] : own)
        numbers.emplace_back (symbol, unitvalues::fromvalue (hostparameters::indexof (symbol), value));
    return numbers;
}

// One parameter's number for its port.
inline float inunits (const char* symbol, float own)
{
    return unitvalues::fromvalue (hostparameters::indexof (symbol), own);
}
