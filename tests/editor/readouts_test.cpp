/*
 * Runs a table of knob and value pairs through the editor's touchedcells and compares the glyph
 * cells it writes with the expected ones. The rows cover rounding, changes of unit, values out of
 * range or not finite, and knobs that give no cells.
 */
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// The read-out a touched knob shows, as glyph cells: digits 0-9, 10 minus, 11 point, 15 percent, 29 H, 30 z, 31 k.
TEST (readouts, a_touched_knob_shows_its_value_in_its_units)
{
    constexpr int minus = 10, point = 11, percent = 15, H = 29, z = 30, k = 31;
    struct row
    {
        int knob;
        float real;
        std::vector<int> cells;
    };
    // Percentages round to whole numbers: 0.125 is 12.5 and shows 13, 0.004 shows 0. The lowpass
    // runs downward, from 20.0 kHz at 0.0001 to 250 Hz at 1.0, and exactly 0 gives a lone minus.
    const row rows[] = {
        { knobindex::feedback, 0.5f, { 5, 0, percent } },
        { knobindex::wet, 1.0f, { 1, 0, 0, percent } },
        { knobindex::modamount, 0.0f, { 0, percent } },
        { knobindex::chew, 0.004f, { 0, percent } },
        { knobindex::reverse, 0.125f, { 1, 3, percent } },
        { knobindex::pingpong, -0.25f, { minus, 2, 5, percent } },
        { knobindex::pingpong, 1.0f, { 1, 0, 0, percent } },
        { knobindex::modfrequency, 0.5f, { 0, point, 7, H, z } },
        { knobindex::modfrequency, 1.0f, { 2, point, 4, H, z } },
        { knobindex::lowpass, 0.3f, { 5, point, 4, k, H, z } },
        { knobindex::lowpass, 1.0f, { 2, 5, 0, H, z } },
        { knobindex::lowpass, 0.0001f, { 2, 0, point, 0, k, H, z } },
        { knobindex::lowpass, 0.0f, { minus } },
        { knobindex::clock, 0.5f, {} },
        { knobindex::time, 0.32f, {} },
        { knobindex::pitch, 0.5f, {} },
        { knobindex::feedback, std::numeric_limits<float>::quiet_NaN(), {} },
        { knobindex::lowpass, std::numeric_limits<float>::infinity(), {} },
        { knobindex::wet, 3.0e9f, { 1, 0, 0, percent } },
        { knobindex::pingpong, -3.0e9f, { minus, 1, 0, 0, percent } },
    };
    for (const auto& r : rows)
    {
        std::array<int, 8> cells {};
        const int n = TWNDLAudioProcessorEditor::touchedcells (r.knob, r.real, cells);
        // Cells past n are not compared, so n = 0 matches an empty row.
        EXPECT_EQ (std::vector<int> (cells.begin(), cells.begin() + n), r.cells) << "knob " << r.knob << " at " << r.real;
    }
}
