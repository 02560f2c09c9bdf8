#pragma once

#include <cstddef>
#include <vector>

// The LFO's sine turned ahead, one sample per step: the phase (0..1) steps on and the sine and cosine turn by a
// fixed rotation. Its steps can ride along in a loop whose own work waits on a recursion (the oversampler's, the
// DC blocker's and the lowpass's), where the rotation's chain of multiplications costs next to nothing; the LFO
// then reads what was turned ahead instead of turning it itself. Each step writes the sine it starts from and the
// phase it ends on.
// Threads: the audio thread's; sizing on the thread preparing the engine.
struct phasor
{
    // What a step moves, held by the loop it rides in (in its registers, as a local), and where it writes.
    struct rider
    {
        double phase, sine, cosine;
        double increment, turncos, turnsin;
        double* sines;
        double* phases;
        int made, room;

        void step() noexcept
        {
            if (made >= room)
                return;
            // The phase stays in 0..1 and the step is below 1, so this is exactly fmod (phase + step, 1).
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
            sines[made] = sine;
            phases[made] = phase;
            const double turned = sine * turncos + cosine * turnsin;
            cosine = cosine * turncos - sine * turnsin;
            sine = turned;
            ++made;
        }
    };

    double phase = 0.0, sine = 0.0, cosine = 1.0;
    double increment = 0.0, turncos = 1.0, turnsin = 0.0;
    int made = 0;
    std::vector<double> sines, phases;

    void resize (int steps)
    {
        sines.assign ((std::size_t) steps, 0.0);
        phases.assign ((std::size_t) steps, 0.0);
        made = 0;
    }

    rider ride() noexcept
    {
        return { phase, sine, cosine, increment, turncos, turnsin, sines.data(), phases.data(), made, (int) sines.size() };
    }

    void keep (const rider& r) noexcept
    {
        phase = r.phase;
        sine = r.sine;
        cosine = r.cosine;
        made = r.made;
    }
};
