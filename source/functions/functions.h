#pragma once

// The value-processing primitives the delay engine and the editor use sample by sample.
#include "functions/dampendvalue.h"
#include "functions/dc_filter.h"
#include "functions/inertiadampened.h"
