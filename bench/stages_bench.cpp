// Stages of the feedback loop measured alone, over one oversampled block of one channel, where the profile of the
// full chain points at them.
#include "engine/chew.h"
#include "rtf.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int frames = 1024;

// The chew stage at a steady amount, two lanes (range 0) or four (range 1, where the processor has AVX2).
void chew_stage (benchmark::State& state)
{
    const bool wide = state.range (0) != 0;
    if (wide && ! chew::haswidelanes())
    {
        state.SkipWithError ("no AVX2 here");
        return;
    }
    chew stage;
    stage.setamount (0.5);
    std::vector<float> source (frames), x (frames), amount (frames, 0.5f);
    std::vector<double> p (frames, stage.deadzone()), k (frames, stage.exponent());
    for (int i = 0; i < frames; ++i)
        source[(size_t) i] = 0.6f * std::sin (0.013f * (float) i);
    for (auto _ : state)
    {
        x = source;
        chew::shapeblock (x.data(), amount.data(), p.data(), k.data(), frames, wide);
        benchmark::DoNotOptimize (x.data());
    }
    reportrealtimefactor (state, frames / 96000.0);
}
} // namespace

BENCHMARK (chew_stage)->Arg (0)->Arg (1);
