#include "editor/editor.h"

#include "engine/curves.h"

#include <algorithm>
#include <cmath>

// The read-outs under the pitch and time knobs, as cells of the glyph strip: digits 0-9, 10 the minus sign, 12-14
// the eighth-note sign followed by an x; and the one a touched knob shows, with 11 the point, 15 the percent sign,
// and 29-31 (the bottom row's last three) H, z and k. This may run on the audio thread (host automation), so it only computes
// and stores single values; a frame drawn meanwhile may mix old and new glyphs, never more than there are.

namespace
{
constexpr int minus = 10, point = 11, percent = 15, letterH = 29, letterz = 30, letterk = 31;
constexpr int notesign[] = { 12, 13, 14 };

int roundhalfaway (double v)
{
    return (int) std::trunc (v + std::copysign (0.5, v));
}

// The decimal digits of a whole number of at most five digits, appended.
void digits (int value, std::array<int, 8>& cells, int& n)
{
    int divisor = 1;
    while (divisor * 10 <= value && divisor < 10000)
        divisor *= 10;
    for (; divisor > 0 && n < 8; divisor /= 10)
        cells[(size_t) n++] = value / divisor % 10;
}

template <size_t N>
void setglyphs (std::array<std::atomic<int>, N>& glyphs, std::atomic<int>& count, const int* cells, int n)
{
    for (int i = 0; i < n; ++i)
        glyphs[(size_t) i] = cells[i];
    count = n;
}
} // namespace

void TWNDLAudioProcessorEditor::recalclabels()
{
    // Pitch: semitones, the sign following the knob rather than the rounded number.
    {
        const float p = knobs[knobindex::pitch].value.load();
        int cells[3] = {};
        int n = 0;
        if (p != 0.5f)
        {
            const float semitones = 48.0f * p - 24.0f;
            const int whole = std::abs (roundhalfaway ((double) semitones));
            if (p < 0.5f)
                cells[n++] = minus;
            if (whole >= 10)
                cells[n++] = whole / 10;
            cells[n++] = whole % 10;
        }
        setglyphs (pitchglyphs, pitchglyphcount, cells, n);
    }

    // Time: synced lengths as note sign, x and the count of eighths; free times in milliseconds.
    int cells[5] = {};
    int n = 0;
    const int sync = syncmode.load();
    if (sync > 0)
    {
        const float v = (float) (sync - 1) / 15.0f;
        knobs[knobindex::time].value = v;
        const int eighths = roundhalfaway ((double) v * 15.0 + 1.0);
        for (const int c : notesign)
            cells[n++] = c;
        if (eighths >= 10)
            cells[n++] = eighths / 10;
        cells[n++] = eighths % 10;
    }
    else
    {
        const double t = timevalue.load();
        knobs[knobindex::time].value = (float) t;
        const int ms = roundhalfaway (curves::timeseconds (t) * 1000.0);
        if (ms >= 1000)
            cells[n++] = ms / 1000;
        if (ms >= 100)
            cells[n++] = ms / 100 % 10;
        cells[n++] = ms / 10 % 10;
        cells[n++] = ms % 10;
    }
    setglyphs (timeglyphs, timeglyphcount, cells, n);
}

int TWNDLAudioProcessorEditor::touchedcells (int knob, float real, std::array<int, 8>& cells)
{
    // A value that is not a number shows nothing; one beyond any knob's range shows its end.
    if (! std::isfinite (real))
        return 0;
    real = std::clamp (real, -1.0f, 1.0f);
    int n = 0;
    const auto add = [&] (int cell) {
        if (n < (int) cells.size())
            cells[(size_t) n++] = cell;
    };
    switch (knob)
    {
        case knobindex::feedback:
        case knobindex::modamount:
        case knobindex::wet:
        case knobindex::chew:
        case knobindex::reverse:
        case knobindex::pingpong:
        {
            const int whole = roundhalfaway ((double) real * 100.0);
            if (whole < 0)
                add (minus);
            digits (std::abs (whole), cells, n);
            add (percent);
            break;
        }
        case knobindex::modfrequency:
        {
            const int tenths = roundhalfaway (curves::lfohertz ((double) real) * 10.0);
            digits (tenths / 10, cells, n);
            add (point);
            add (tenths % 10);
            add (letterH);
            add (letterz);
            break;
        }
        case knobindex::lowpass:
        {
            // Off is the knob at its bottom: a dash.
            if (real <= 0.0f)
            {
                add (minus);
                break;
            }
            const double hz = curves::cutoffhertz ((double) real);
            if (roundhalfaway (hz) < 1000)
                digits (roundhalfaway (hz), cells, n);
            else
            {
                const int tenths = roundhalfaway (hz / 100.0);
                digits (tenths / 10, cells, n);
                add (point);
                add (tenths % 10);
                add (letterk);
            }
            add (letterH);
            add (letterz);
            break;
        }
        default:
            break; // the clock shows the time; time and pitch show theirs always
    }
    return n;
}
