#include "editor/editor.h"

#include "engine/curves.h"

#include <cmath>

// The read-outs under the pitch and time knobs, as cells of the glyph strip: digits 0-9, 10 the minus sign, 12-14
// the eighth-note sign followed by an x. This may run on the audio thread (host automation), so it only computes
// and stores single values; a frame drawn meanwhile may mix old and new glyphs, never more than there are.

namespace
{
constexpr int minus = 10;
constexpr int notesign[] = { 12, 13, 14 };

int roundhalfaway (double v)
{
    return (int) std::trunc (v + std::copysign (0.5, v));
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
