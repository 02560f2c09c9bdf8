#pragma once

// The plug-in framework's processor side; an editor includes wavekiln/editorbase/wavekiln_gui.h as well.
#include "wavekiln/processorbase/wavekiln_dsp.h"
