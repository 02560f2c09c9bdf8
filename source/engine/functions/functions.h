#pragma once

// The value-processing primitives the delay engine uses sample by sample.
#include "engine/functions/dampendvalue.h"
#include "engine/functions/dc_filter.h"
