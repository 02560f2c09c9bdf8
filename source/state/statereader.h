#pragma once

#include "state/parameterrows.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string>

// A saved host state read whole before any of it is applied, so a damaged one changes nothing.
// Threads: pure (any thread); applying what it read is the processor's, on the message thread.
namespace statereader
{
inline constexpr int programcount = 20;

// The state's bytes as text, and whether they held the zero byte the writer ends every state with: without it the
// last line may have been cut short.
struct statetext
{
    std::string text;
    bool terminated = false;
};

// The block as UTF-8 text up to its first zero character. A byte-order mark says UTF-16; anything else is read as
// UTF-8, with malformed sequences made harmless.
statetext textof (const void* data, int size);

// Everything a state sets.
struct snapshot
{
    int current = 0;
    float hold = 0.0f;
    bool oversampling = true;
    std::array<pluginpreset, programcount> programs;
};

// Reads a state over `programs`, the programs as they stand (the older layout holds only some of them). Values
// outside a row's range are limited to it. Nothing, with what is wrong in `failure`, when a line is missing, cut
// short or not a number, the current program is none of the twenty, the state's version is a later one than 1,
// or a version-1 state goes on past its twentieth program.
std::optional<snapshot> read (const statetext& state, const std::array<pluginpreset, programcount>& programs,
                              juce::String& failure);
} // namespace statereader
