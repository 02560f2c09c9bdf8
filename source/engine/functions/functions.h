#pragma once

// The value-processing primitives the delay engine and the editor use sample by sample.
#include "engine/functions/dampendvalue.h"
#include "engine/functions/dc_filter.h"
#include "engine/functions/inertiadampened.h"
