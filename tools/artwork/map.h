#pragma once

#include "lettering.h"
#include "raster.h"

#include "editor/regions.h"

#include <array>
#include <string>
#include <vector>

namespace artwork
{
inline constexpr int mapWidth = 507;
inline constexpr int mapHeight = 465;

// Inclusive pixel ranges, y from the top.
struct Box
{
    int x0, x1, y0, y1;
    bool contains (int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// What the editor expects of each region of the map: its key (the red value), where it may lie, and whether the
// green and blue artwork differ in it.
struct RegionRule
{
    int key;
    Box box;
    bool variants;
    int knob; // the knob the label surrounds (knobtable::places index), or -1
    const char* name;
};

inline constexpr int timeKey = 48;
inline constexpr int pingPongKey = 64;
inline constexpr int overlapKey = 56; // where the time and ping-pong labels cross; drawn with the time label's art
static_assert (overlapKey == regions::overlap);

extern const std::array<RegionRule, 15> regionRules;

// The map's four channels, straight (not premultiplied), and every rule the drawing breaks: a keyed pixel outside
// its box, regions that overlap where they must not, a label over its own knob, variants where none belong or none
// where they do. Only a map without problems may be written.
struct Map
{
    Plane red, green, blue, alpha;
    std::vector<std::string> problems;
};

Map drawMap (const Typefaces& typefaces);

// The problems with a map; empty when it follows every rule.
std::vector<std::string> checkMap (const Map& map);
} // namespace artwork
