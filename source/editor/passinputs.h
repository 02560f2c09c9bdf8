#pragma once

#include <cstring>
#include <vector>

// What a group of render passes reads in a frame, kept from the last time they drew: when this frame's values are
// the same, bit for bit, drawing those passes again would give the same pixels, and the buffer they drew is kept.
// Each one is used on one thread only (the GL thread's for the passes, the message thread's for the frames).
class passinputs
{
public:
    passinputs()
    {
        current.reserve (64);
        drawn.reserve (64);
    }

    // Starts this frame's values.
    void begin() { current.clear(); }

    passinputs& operator<< (float v)
    {
        current.push_back (v);
        return *this;
    }

    // Whether this frame's values differ from those the passes last drew with (always, after `forget`); from here on
    // they are the drawn ones.
    bool changed()
    {
        const bool same = known && current.size() == drawn.size()
                          && std::memcmp (current.data(), drawn.data(), current.size() * sizeof (float)) == 0;
        drawn.swap (current);
        known = true;
        return ! same;
    }

    // The buffer the passes drew into is gone (a new context, new buffers): the next frame draws them.
    void forget() { known = false; }

private:
    std::vector<float> current, drawn;
    bool known = false;
};
