#pragma once

// The plug-in framework: processor base now, the OpenGL editor layer once the editor exists.
#include "wavekiln/wavekiln_dsp.h"
