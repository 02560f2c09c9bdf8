#include "engine/outputstage.h"

#include "engine/delaytime.h"
#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

// A channel of a chunk with reversed repeats, in passes: the glide and every read position first, then the reads,
// the mix, and the loop written into the line at the end; the same arithmetic as sample by sample, so the same
// output bit for bit. The reversed reader runs backwards from the write position, so one that has just restarted
// can reach what this chunk writes a moment before it reads; then nothing is kept and false is returned, for the
// channel to go sample by sample (a chunk or two in every reverse period).
TWNDL_WIDE_STAGE bool outputstage::reversedpasses (int ch, int n, float* out, double target, double& position, double& velocity)
{
    const double length = delay->length;
    const int firstposition = delay->writeposition;
    const float* times = chunktimes[ch];
    const double* reverse = w.reverse.data();
    double counter = reversecounter[(size_t) ch];
    double glideposition = position, glidevelocity = velocity;
    // In a local, which the stores below cannot be taken to change.
    const int rate = samplerate;

    double* offsets = w.backoffset.data();
    float* where = w.where.data();
    float* backwhere = w.backwhere.data();
    float* fadewhere = w.fadewhere.data();
    int* fades = w.fades.data();
    double* fadelengths = w.fadelength.data();
    int fadecount = 0;
    // Reads this far behind the write position, or nearer, might touch the samples this chunk has written by then
    // (interpolation takes the sample after the position, and a float position is off by far less than one).
    const auto reaches = [] (double behind, int k) { return ! (behind > (double) k + 4.0); };
    // The glide and the forward taps as without reversed repeats; where the reverse knob is full, the forward
    // read is not used.
    forwardtaps (ch, n, target, glideposition, glidevelocity);
    const double* glide = w.glide.data();
    int writeposition = firstposition;
    for (int k = 0; k < n; ++k)
    {
        const double base = (double) writeposition + length;
        if (reverse[k] > 0.0)
        {
            const double period = delaytime::samples (times[k], rate);
            const double offset = reversestep (counter, period, glide[k]);
            if (reaches (offset, k))
                return false;
            offsets[k] = offset;
            backwhere[k] = (float) (base - offset);
            const double fade = reversefadelength (period, rate, length - 2.0 - period);
            if (offset <= fade)
            {
                fadelengths[fadecount] = fade;
                if (reaches (period + offset, k))
                    return false;
                fades[fadecount] = k;
                fadewhere[fadecount++] = (float) (base - (period + offset));
            }
        }
        else
            backwhere[k] = (float) base;
        if (++writeposition >= delay->length)
            writeposition = 0;
    }

    float* line = delay->delaybuffer.getWritePointer (ch);
    float* tap = w.tap.data();
    float* backtap = w.backtap.data();
    float* fadetap = w.fadetap.data();
    delay->read (line, where, tap, n);
    delay->read (line, backwhere, backtap, n);
    delay->read (line, fadewhere, fadetap, fadecount);

    // What a read that was not needed gave counts as 0, selected without a branch so that the mix below runs
    // several samples per instruction.
    double* reversed = w.backvalue.data();
    for (int k = 0; k < n; ++k)
    {
        reversed[k] = reverse[k] > 0.0 ? (double) backtap[k] : 0.0;
        tap[k] = reverse[k] < 1.0 ? tap[k] : 0.0f;
    }
    for (int i = 0; i < fadecount; ++i)
    {
        const int k = fades[i];
        reversed[k] = reversefade (reversed[k], (double) fadetap[i], offsets[k], fadelengths[i]);
    }
    const double* reversegains = w.reversegain.data();
    const double* forwardgains = w.forwardgain.data();
    const double* wetgains = w.wetgain.data();
    const double* drygains = w.drygain.data();
    for (int k = 0; k < n; ++k)
        out[k] = outputmix (reversegains[k], reversed[k], forwardgains[k], (double) tap[k], wetgains[k], drygains[k],
                            out[k]);
    delay->write (line, chunkloop[ch], n);

    reversecounter[(size_t) ch] = counter;
    position = glideposition;
    velocity = glidevelocity;
    return true;
}

// The reversed reading: a reader per channel that runs backwards through the newest part of the line, one delay
// period at a time, with a short equal-power crossfade at each restart.
double outputstage::reverseread (const float* line, double& counter, int writeposition, double t, double e)
{
    const double period = delaytime::samples (t, samplerate);
    const double offset = reversestep (counter, period, e);
    const double base = (double) writeposition + delay->length;
    double r = delay->read (line, (float) (base - offset));
    if (const double fade = reversefadelength (period, samplerate, delay->length - 2.0 - period); offset <= fade)
        r = reversefade (r, delay->read (line, (float) (base - (period + offset))), offset, fade);
    return r;
}

