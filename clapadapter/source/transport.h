/*
 * Translates the host event last handed to set() into a JUCE position anew on each getPosition()
 * call, filling in only the timelines the event's flags mark as present.
 */
#pragma once

#include "extensions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace clapadapter
{
// The host's transport as a JUCE play head, so tempo sync and the like follow the host.
class transporthead : public juce::AudioPlayHead
{
public:
    // Keeps the pointer, not a copy: the event must stay alive until the last getPosition() that
    // reads it, or be replaced by null first.
    void set (const clap_event_transport_t* t) noexcept { current = t; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (current == nullptr)
            return {};
        const auto& t = *current;
        PositionInfo info;
        if (t.flags & CLAP_TRANSPORT_HAS_TEMPO)
            info.setBpm (t.tempo);
        if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        {
            // CLAP beats are fixed-point, so both sides become double before dividing: 3 * 2^30
            // over the factor 2^31 gives 1.5, where integer division would give 1.
            info.setPpqPosition ((double) t.song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
            info.setPpqPositionOfLastBarStart ((double) t.bar_start / (double) CLAP_BEATTIME_FACTOR);
            info.setBarCount (t.bar_number);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) t.loop_start_beats / (double) CLAP_BEATTIME_FACTOR,
                                                                  (double) t.loop_end_beats / (double) CLAP_BEATTIME_FACTOR });
        }
        if (t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
            info.setTimeInSeconds ((double) t.song_pos_seconds / (double) CLAP_SECTIME_FACTOR);
        if (t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { (int) t.tsig_num, (int) t.tsig_denom });
        info.setIsPlaying ((t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((t.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        // Loop points above are set even while looping is off; this flag tells whether they apply.
        info.setIsLooping ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
        return info;
    }

private:
    const clap_event_transport_t* current = nullptr;
};
} // namespace clapadapter
