#pragma once

#include "map.h"

#include <string>

namespace artwork
{
// A picture for checking the design by eye (never shipped): the green variant and the blue one side by side, twice
// as large, each region drawn as the editor draws it (black plate, white art) over a stand-in for the moving
// picture, with the knobs' circles in colour and the regions' allowed boxes in dim grey.
void writePreview (const Map& map, const std::string& path);
} // namespace artwork
