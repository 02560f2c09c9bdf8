#pragma once

#include "state/hostparameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

// What a host says of each parameter for the editor to mark: mapped to one of its controllers, or automated
// (present, playing, recording, or overridden by the user), each in the host's colour or, where it gives none, in
// one of ours. Set on the host's main thread, read by the editor's threads; never part of any state.
class hostmarks
{
public:
    static constexpr int count = hostparameters::count;

    enum automation : int
    {
        none = 0,
        present = 1,
        playing = 2,
        recording = 3,
        overriding = 4
    };

    void setmapping (int index, bool mapped, std::optional<juce::Colour> colour) noexcept
    {
        if (index >= 0 && index < count)
            marks[(size_t) index].mapping = mapped ? colour.value_or (juce::Colour (mappedcolour)).getARGB() | shown : 0u;
    }

    void setautomation (int index, int state, std::optional<juce::Colour> colour) noexcept
    {
        if (index < 0 || index >= count)
            return;
        marks[(size_t) index].automation = state == none ? 0u : colour.value_or (automationcolour (state)).getARGB() | shown;
    }

    // The mark's colour, or nothing while there is none.
    std::optional<juce::Colour> mapping (int index) const noexcept { return read (index, &mark::mapping); }
    std::optional<juce::Colour> automated (int index) const noexcept { return read (index, &mark::automation); }

    // Our colours where the host gives none: a controller's in blue; automation in grey while it only lies there,
    // green while it plays, red while it records and amber while the user's hand overrides it.
    static constexpr std::uint32_t mappedcolour = 0xff4da6ffu;
    static juce::Colour automationcolour (int state) noexcept
    {
        switch (state)
        {
            case playing: return juce::Colour (0xff4ccf6au);
            case recording: return juce::Colour (0xffff4040u);
            case overriding: return juce::Colour (0xffffb020u);
            default: return juce::Colour (0xffa0a0a0u);
        }
    }

private:
    // A colour's ARGB in the low 32 bits and, above them, whether the mark shows: a host may give a colour with
    // every bit 0.
    static constexpr std::uint64_t shown = 1ull << 32;
    struct mark
    {
        std::atomic<std::uint64_t> mapping { 0 }, automation { 0 };
    };
    std::optional<juce::Colour> read (int index, std::atomic<std::uint64_t> mark::*which) const noexcept
    {
        if (index < 0 || index >= count)
            return std::nullopt;
        const auto v = (marks[(size_t) index].*which).load();
        if ((v & shown) == 0)
            return std::nullopt;
        return juce::Colour ((juce::uint32) v);
    }
    std::array<mark, count> marks;
};
