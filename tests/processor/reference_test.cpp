// Reference renders: a dozen settings that between them pass through every stage of the engine, rendered and
// compared bit for bit with what the engine gave when they were taken. Moving code about (or making it faster
// without changing its arithmetic) must leave every one of them equal; a change meant to alter the sound says so
// by taking them again (the failure prints the new ones).
#include "demo.h"
#include "processor/processor.h"
#include "render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
struct reference
{
    const char* name;
    const char* preset; // the preset text, before the settings below
    std::vector<std::pair<const char*, float>> set; // real values of further parameters
    double rate;
    int block, channels;
    double bpm;
    bool holdhalfway;
    std::uint64_t expected;
};

// FNV-1a over the bits of every sample, channel after channel.
std::uint64_t fingerprint (const juce::AudioBuffer<float>& audio)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float v = audio.getSample (c, i);
            std::memcpy (&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

const char* const plain = "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,";

// clang-format off
const reference references[] = {
    { "default",                plain, {}, 48000, 512, 2, 120, false, 0xf3d6328e2bfdb624ull },
    { "no oversampling",        plain, { { "oversampling", 0 } }, 48000, 512, 2, 120, false, 0x23218a9a2a4344c3ull },
    { "full chain",             "1,0.3,0,0.5,0.6,0.5,1,0.7,0.5,0.5,7,0.5,0.6,", {}, 48000, 512, 2, 120, false, 0xa4fd1bfe5df8e62eull },
    { "octave down",            "1,0.3,0,0.1,0.5,0.1,1,0.75,0,0,-12,0.1,0.5,", {}, 48000, 256, 2, 120, false, 0xfe7058e8160d0135ull },
    { "synced at 90",           "1,0.32,3,0,0.5,0.5,1,0.5,0,0,0,0.25,0.5,", {}, 48000, 512, 2, 90, false, 0x6bb129dfb2f8a538ull },
    { "pre ping-pong",          "1,0.25,0,0.3,0.7,-0.6,0,0.8,0,0.2,0,0.4,0.5,", {}, 48000, 512, 2, 120, false, 0xf7805e6f4253f960ull },
    { "reverse and lowpass",    "1,0.35,0,0.1,0.5,0,1,0.5,1,0,0,1,0.7,", {}, 48000, 512, 2, 120, false, 0xf93d6b9d7ad5afa5ull },
    { "hold",                   "1,0.2,0,0.2,0.5,0.3,1,0.6,0.2,0,5,0.3,0.5,", {}, 48000, 512, 2, 120, true, 0x9dff12690ae24bull },
    { "odd blocks at 44.1 kHz", "1,0.28,0,0.4,0.9,0.4,1,0.6,0.3,0.3,-5,0.2,0.5,", {}, 44100, 37, 2, 120, false, 0x9522cfde20ede7efull },
    { "96 kHz, long blocks",    "1,0.3,0,0.2,0.4,0.2,1,0.6,0.1,0.1,12,0.3,0.5,", {}, 96000, 2048, 2, 120, false, 0x3358ae1c3c4ff4e7ull },
    { "mono",                   "1,0.3,0,0.2,0.5,0.5,1,0.6,0.3,0.2,7,0.3,0.5,", {}, 48000, 512, 1, 120, false, 0x39618e02e117e0b0ull },
    { "four channels",          "1,0.3,0,0.2,0.5,0.7,0,0.6,0.3,0.2,3,0.3,0.5,", {}, 48000, 480, 4, 120, false, 0x9161048ef6877a21ull },
};
// clang-format on

std::uint64_t renderof (const reference& r)
{
    TWNDLAudioProcessor processor;
    processor.set_preset (r.preset, processor.getCurrentProgram(), ',', false);
    const auto set = [&processor] (const char* id, float real) {
        auto* p = processor.paramtree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (real));
    };
    for (const auto& [id, value] : r.set)
        set (id, value);
    // The demo phrase's first four seconds, on as many channels as asked, then two seconds of its repeats.
    const auto phrase = demophrase (r.rate);
    juce::AudioBuffer<float> input (r.channels, (int) (4.0 * r.rate));
    for (int c = 0; c < r.channels; ++c)
        input.copyFrom (c, 0, phrase, c % 2, 0, input.getNumSamples());
    const auto halfway = (juce::int64) (3.0 * r.rate);
    const auto out = render::run (processor, input, r.rate, r.block, 2.0, {}, r.bpm, [&] (juce::int64 frame) {
                         if (r.holdhalfway && frame >= halfway)
                             set ("hold", 1.0f);
                     }).output;
    return fingerprint (out);
}
} // namespace

TEST (references, every_setting_renders_as_it_did)
{
    for (const auto& r : references)
    {
        const auto got = renderof (r);
        EXPECT_EQ (got, r.expected) << r.name << ": 0x" << std::hex << got << "ull";
    }
}
