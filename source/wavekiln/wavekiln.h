#pragma once

// The plug-in framework's processor side; an editor includes wavekiln/wavekiln_gui.h as well.
#include "wavekiln/wavekiln_dsp.h"
